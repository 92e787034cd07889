#pragma once

#include <string>

namespace posixsignalsafelib {

// "<text>[ <detail>], error: <error text>", the error text as posix::errno_exc_t::GetErrorText gives
// it. Used for the std::runtime_error messages of the semaphore helpers.
std::string FormatSystemError(const std::string& text, const std::string& detail, int error);
std::string FormatSystemError(const std::string& text, int error);

}  // namespace posixsignalsafelib
