#pragma once

// The plain formatter: "%N" (1-based) is replaced by text argument N. Unlike util::format_message it
// takes only text, knows no "{}", notes no unused argument and never fails on a placeholder.
//
// A "%" followed by no number, or by a number outside 1..argument count, stays in the output: the
// narrow form keeps the characters as written ('%05' stays '%05') and returns the format untouched
// when there are no arguments; the wide form writes the number again ('%05' becomes "%5") and
// rewrites such placeholders even without arguments.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace util {

// A view of narrow text: it is not copied, need not end with a zero and must outlive the call.
struct FormatArg {
  FormatArg(const char* chars, std::uint64_t count) : data(chars), length(count) {}
  // Zero-terminated text; a null pointer is empty text.
  FormatArg(const char* text) : data(text), length(text ? std::strlen(text) : 0) {}
  FormatArg(const std::string& text) : data(text.data()), length(text.size()) {}
  FormatArg(std::string_view text) : data(text.data()), length(text.size()) {}

  const char* data;
  std::uint64_t length;
};

std::string format_text(const FormatArg& format, const std::vector<FormatArg>& args);
std::string format_text(const std::string& format, const std::vector<std::string>& args);

template <class... Args, class = std::enable_if_t<(sizeof...(Args) > 0) &&
                                                  (std::is_convertible_v<const Args&, FormatArg> && ...)>>
std::string format_text(const FormatArg& format, const Args&... args) {
  return format_text(format, std::vector<FormatArg>{FormatArg(args)...});
}

// Wide text is read up to its first zero.
std::wstring format_text(const std::wstring& format, const std::vector<std::wstring>& args);

template <class... Args, class = std::enable_if_t<(sizeof...(Args) >= 1 && sizeof...(Args) <= 7) &&
                                                  (std::is_convertible_v<const Args&, std::wstring> && ...)>>
std::wstring format_text(const std::wstring& format, const Args&... args) {
  return format_text(format, std::vector<std::wstring>{std::wstring(args)...});
}

namespace detail {
// Reads a placeholder number from [begin, end) as strtol does in base 10 (leading white space, a
// sign, at least one digit; values beyond the signed 64-bit range read as the nearest limit), but
// never past `end`. Returns the number of characters consumed, 0 when no number could be read.
std::size_t read_placeholder_number(const char* begin, const char* end, std::int64_t& value);
}  // namespace detail

}  // namespace util
