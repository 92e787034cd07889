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
#include <string_view>
#include <vector>

#include "text/format_argument.h"

namespace util {

// The entry over argument texts; the format may hold any bytes, zero bytes included.
std::string format_message(const char* format, std::size_t length, const std::vector<std::string>& args);
std::string format_message_impl(const char* format, std::size_t length, const std::vector<std::string>& args);

// The format followed by ". Message format error: [" e.what() "]"; empty text if that fails too.
std::string format_message_error_text(const std::string& format, const std::exception& e);

namespace detail {

// The text of one argument of a typed front end: the caller's own std::string, seen in place, or the
// text util::format_argument made of any other argument. Built in place and never copied or moved.
class argument_text_t {
 public:
  explicit argument_text_t(const std::string& value) : m_view(value) {}
  // Exactly the overload util::format_argument(value) picks for the argument's type.
  template <class T>
  explicit argument_text_t(const T& value) : m_owned(format_argument(value)), m_view(m_owned) {}
  argument_text_t(const argument_text_t&) = delete;
  argument_text_t& operator=(const argument_text_t&) = delete;

  std::string_view view() const { return m_view; }

 private:
  std::string m_owned;
  std::string_view m_view;
};

// The entry over the front ends' argument texts.
std::string format_message_texts(const char* format, std::size_t length, const argument_text_t* texts,
                                 std::size_t count);

}  // namespace detail

// Typed front ends. The format is a zero-terminated text or a std::string (whose zero bytes count).
// Each argument is turned into text once, in order; a std::string argument is used as it is.
template <class... Args>
std::string format_message(const char* format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return detail::format_message_texts(format, std::strlen(format), nullptr, 0);
  } else {
    const detail::argument_text_t texts[] = {detail::argument_text_t(args)...};
    return detail::format_message_texts(format, std::strlen(format), texts, sizeof...(Args));
  }
}

template <class... Args>
std::string format_message(const std::string& format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return detail::format_message_texts(format.data(), format.size(), nullptr, 0);
  } else {
    const detail::argument_text_t texts[] = {detail::argument_text_t(args)...};
    return detail::format_message_texts(format.data(), format.size(), texts, sizeof...(Args));
  }
}

}  // namespace util
