#pragma once

#include <string>

#include "exc/exc_base.h"

namespace exc {

// Thrown by the placeholder bodies of operations a class does not provide. Its clone and thrown copy
// are plain exc_base_t objects.
class CNotImplExc : public exc_base_t {
 public:
  CNotImplExc();
  explicit CNotImplExc(const std::string& method);
  CNotImplExc(const std::string& class_name, const std::string& method);
  ~CNotImplExc() override;
};

}  // namespace exc
