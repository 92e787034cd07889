#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>

#include "exc/exc_base.h"

namespace posix {

// A failed system call: the C library's text for the error number is the first entry, the caller's
// message the second, so what() reads "<error text>\n<message>". The error number travels with
// clones and thrown copies but is not part of the serialised form.
class errno_exc_t : public exc::exc_base_t {
 public:
  explicit errno_exc_t(int error);
  errno_exc_t(const std::string& message, int error);
  // The message is util::format_text of the format with the arguments ("%1" to "%3").
  errno_exc_t(const std::string& format, const std::string& argument1, int error);
  errno_exc_t(const std::string& format, const std::string& argument1, const std::string& argument2,
              int error);
  errno_exc_t(const std::string& format, const std::string& argument1, const std::string& argument2,
              const std::string& argument3, int error);
  ~errno_exc_t() override;

  boost::shared_ptr<exc::exc_base_t> clone() const override;
  [[noreturn]] void throw_copy() const override;

  int GetErrno() const;
  // Stores the number and appends the two entries the constructor would add.
  void Assign(const std::string& message, int error);

  // strerror's text, or "POSIX error: <number>" for a number the C library does not know.
  static std::string GetErrorText(int error);

 private:
  int32_t m_errno;
};

// Throws errno_exc_t(error), whose only entry is the error text.
[[noreturn]] void ThrowErrnoExc(int error);

}  // namespace posix
