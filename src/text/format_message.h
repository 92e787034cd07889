#pragma once

// The typed message formatter behind log lines and exception messages:
//
//   util::format_message("Failed to execute [%1] in child process (errno: %2): %3.", cmd, err, text)
//
// Each argument becomes text by util::format_argument first. "%N" names argument N (1-based), "{}"
// takes the next argument in order. "%N" with N one past the last argument disappears; other
// placeholders that fit no argument stay as written. Arguments that no placeholder used are appended
// as " Skipped arguments: [text];[text];" (only when there are at most 256 arguments). With no
// arguments the format comes back unchanged. Formatting never throws a std::exception: a failure
// gives the format followed by ". Message format error: [<reason>]".

#include <cstddef>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "text/format_argument.h"

namespace util {

// The entry over argument texts; the format may hold any bytes, zero bytes included.
std::string format_message(const char* format, std::size_t length, const std::vector<std::string>& args);
std::string format_message_impl(const char* format, std::size_t length, const std::vector<std::string>& args);

// The format followed by ". Message format error: [" e.what() "]"; empty text if that fails too.
std::string format_message_error_text(const std::string& format, const std::exception& e);

namespace detail {
// Moves the `count` texts into the argument vector and calls the entry.
std::string format_message_texts(const char* format, std::size_t length, std::string* texts,
                                 std::size_t count);
}  // namespace detail

// Typed front ends. The format is a zero-terminated text or a std::string (whose zero bytes count).
template <class... Args>
std::string format_message(const char* format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return detail::format_message_texts(format, std::strlen(format), nullptr, 0);
  } else {
    std::string texts[] = {format_argument(args)...};
    return detail::format_message_texts(format, std::strlen(format), texts, sizeof...(Args));
  }
}

template <class... Args>
std::string format_message(const std::string& format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return detail::format_message_texts(format.data(), format.size(), nullptr, 0);
  } else {
    std::string texts[] = {format_argument(args)...};
    return detail::format_message_texts(format.data(), format.size(), texts, sizeof...(Args));
  }
}

}  // namespace util
