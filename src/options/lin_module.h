#pragma once

#include <string>

#include "posix/posix_module.h"

namespace lin {

// The agent runtime's dynamically loaded module: a POSIX module with nothing of its own.
class lin_module_t : public posix::posix_module_t {
 public:
  explicit lin_module_t(const std::string& path);
  explicit lin_module_t(const std::wstring& path);
  ~lin_module_t() override;
};

}  // namespace lin
