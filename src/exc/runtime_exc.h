#pragma once

#include <cstdint>
#include <string>

#include "exc/exc_base.h"
#include "exc/format_keeping_errno.h"

namespace exc {

// The general-purpose exception: the base plus a signed 32-bit error code, 0 unless set.
class runtime_exc_t : public exc_base_t {
 public:
  runtime_exc_t();
  explicit runtime_exc_t(const std::string& message);
  // The message must be a std::string here: a C string format with further arguments is a formatting
  // constructor.
  runtime_exc_t(const std::string& message, int code);
  explicit runtime_exc_t(const char* message);
  // The message is util::format_message of the format and the arguments; errno is left as it was.
  template <class Arg, class... Args>
  runtime_exc_t(const char* format, const Arg& arg, const Args&... args)
      : runtime_exc_t(format_keeping_errno(format, arg, args...)) {}
  // Rebuilds from a payload: the base's fields, then the code.
  explicit runtime_exc_t(cnt::CBufReader& reader);
  ~runtime_exc_t() override;

  boost::shared_ptr<exc_base_t> clone() const override;
  [[noreturn]] void throw_copy() const override;
  void deserialize(cnt::CBufReader& reader) override;
  void serialize(cnt::CBufWriter& writer) const override;

  int32_t get_code() const;
  void set_code(int code);

 private:
  int32_t m_code = 0;
};

}  // namespace exc
