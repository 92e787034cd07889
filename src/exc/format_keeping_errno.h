#pragma once

#include <cerrno>
#include <string>

#include "text/format_message.h"

namespace exc {

// Every exception constructor and rethrow helper formats through this, so that building the report
// of a failed call never disturbs the errno that the call set.
template <class Format, class... Args>
std::string format_keeping_errno(const Format& format, const Args&... args) {
  const int saved = errno;
  std::string message = util::format_message(format, args...);
  errno = saved;
  return message;
}

}  // namespace exc
