#pragma once

#include <string>

#include "exc/exc_base.h"

namespace exc {

// Another process holds the lock of a file. The path survives clone, but a thrown copy and the
// serialised form are plain exc_base_t objects whose message still names the file.
class file_locked_exc_t : public exc_base_t {
 public:
  explicit file_locked_exc_t(const std::string& path);
  ~file_locked_exc_t() override;

  boost::shared_ptr<exc_base_t> clone() const override;

  const std::string& get_path() const;

 private:
  std::string m_path;
};

}  // namespace exc
