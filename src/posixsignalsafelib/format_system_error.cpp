/*
 * Builds the semaphore error messages: the text, an optional detail, then the system's error text.
 * The two-argument form passes an empty detail.
 */
#include "posixsignalsafelib/format_system_error.h"

#include "exc/errno_exc.h"

namespace posixsignalsafelib {

std::string FormatSystemError(const std::string& text, const std::string& detail, int error) {
  std::string result = text;
  if (!detail.empty()) result += " " + detail;
  result += ", error: ";
  result += posix::errno_exc_t::GetErrorText(error);
  return result;
}

std::string FormatSystemError(const std::string& text, int error) {
  return FormatSystemError(text, "", error);
}

}  // namespace posixsignalsafelib
