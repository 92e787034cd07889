/*
 * Turns each argument of the typed message formatter into text, one overload per argument type,
 * with the header's templates sending text pointers, character arrays, optionals and type names
 * into the detail helpers. Every rule runs inside guarded, so a std::exception thrown while
 * converting becomes the bracketed error text from format_argument_error instead of escaping. Wide
 * text is converted to UTF-8, numbers use std::to_string or std::to_chars, and durations are
 * printed in a clock form built by clock_text.
 */
#include "text/format_argument.h"

#include <boost/filesystem/path.hpp>
#include <boost/type_index/stl_type_index.hpp>

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cwchar>
#include <locale>
#include <sstream>

#include "text/unicode_to_utf8.h"
#include "text/utf8_string.h"

namespace util {

namespace {

// Runs one rule; a std::exception from it becomes the argument's error text.
template <class Rule>
std::string guarded(Rule rule) {
  // Only std::exception is caught here; the rule's text is returned as it is.
  try {
    return rule();
  } catch (const std::exception& e) {
    return detail::format_argument_error(e);
  }
}

// Uses the type's own operator<< on a fresh stream, so the output follows the stream's locale and
// the type's printing.
template <class T>
std::string stream_text(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Worked example: 90061001 ms gives days 1, hours 25 % 24 = 1, minutes 1501 % 60 = 1, seconds
// 90061 % 60 = 1 and millisecond 1, printed as "1d 01:01:01.001".
std::string clock_text(std::uint64_t ms) {
  char buffer[64];
  const std::uint64_t days = ms / 86400000;
  const unsigned hours = static_cast<unsigned>(ms / 3600000 % 24);
  const unsigned minutes = static_cast<unsigned>(ms / 60000 % 60);
  const unsigned seconds = static_cast<unsigned>(ms / 1000 % 60);
  const unsigned milliseconds = static_cast<unsigned>(ms % 1000);
  // The day field appears only from a full day up, so hours stay within 00..23 in both forms.
  if (days > 0) {
    std::snprintf(buffer, sizeof buffer, "%" PRIu64 "d %02u:%02u:%02u.%03u", days, hours, minutes, seconds,
                  milliseconds);
  } else {
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u.%03u", hours, minutes, seconds, milliseconds);
  }
  return buffer;
}

}  // namespace

// Hands back the caller's own string, so the reference is valid only as long as the argument.
const std::string& as_string(const std::string& value) { return value; }

std::string cstr_to_string(const char* value) { return value ? std::string(value) : std::string(); }

std::string as_string(std::string_view value) { return std::string(value); }

std::string as_string(const std::wstring& value) { return unicode_to_utf8(value); }

std::string as_string(const wchar_t* value) {
  return value ? unicode_to_utf8(std::wstring(value)) : std::string();
}

std::string as_string(std::wstring_view value) { return unicode_to_utf8(std::wstring(value)); }

std::string format_argument(const std::string& value) {
  return guarded([&] { return as_string(value); });
}

std::string format_argument(const CUtf8String& value) {
  return guarded([&] { return stream_text(value); });
}

std::string format_argument(bool value) {
  return guarded([&] { return std::string(value ? "true" : "false"); });
}

std::string format_argument(int value) {
  return guarded([&] { return std::to_string(value); });
}

// Cast to int so the value prints as a number: 65 gives "65", not a character.
std::string format_argument(unsigned char value) {
  return guarded([&] { return std::to_string(static_cast<int>(value)); });
}

std::string format_argument(unsigned short value) {
  return guarded([&] { return std::to_string(static_cast<int>(value)); });
}

std::string format_argument(unsigned int value) {
  return guarded([&] { return std::to_string(value); });
}

std::string format_argument(long value) {
  return guarded([&] { return std::to_string(value); });
}

std::string format_argument(unsigned long value) {
  return guarded([&] { return std::to_string(value); });
}

// Widened to double, so a float gets the same six-significant-digit form as a double.
std::string format_argument(float value) { return format_argument(static_cast<double>(value)); }

std::string format_argument(double value) {
  return guarded([&] {
    // With the classic locale for streams (the process has set no other), an output string stream
    // writes exactly what printf's "%.6g" writes, and so does std::to_chars with the general format
    // and six digits, without a stream. A process-wide locale of another kind (a decimal comma, digit
    // groups) keeps the stream.
    if (std::locale() == std::locale::classic()) {
      // Thirty-two bytes hold any six-digit general form, such as "-1.23457e+308"; if to_chars
      // still reports an error, the stream path below is used.
      char buffer[32];
      const std::to_chars_result text =
          std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
      if (text.ec == std::errc()) return std::string(buffer, text.ptr);
    }
    return stream_text(value);
  });
}

std::string format_argument(std::chrono::nanoseconds value) {
  return guarded([&] {
    // Truncated toward zero; a negative duration is printed as "-" and its magnitude, never as the
    // day count of its unsigned reading.
    const std::int64_t ms = static_cast<std::int64_t>(value.count() / 1000000);
    if (value.count() < 0) return "-" + clock_text(static_cast<std::uint64_t>(-ms));
    return clock_text(static_cast<std::uint64_t>(ms));
  });
}

std::string format_argument(const boost::filesystem::path& value) {
  return guarded([&] { return stream_text(value); });
}

std::string format_argument(const std::wstring& value) {
  return guarded([&] { return as_string(value); });
}

std::string format_argument(std::wstring_view value) {
  return guarded([&] { return as_string(value); });
}

namespace detail {

// Building the text can throw bad_alloc; this function must not throw, so it then returns empty
// text.
std::string format_argument_error(const std::exception& e) noexcept {
  try {
    return "[Cannot format argument. Exception: " + std::string(e.what()) + "]";
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string format_c_string_argument(const char* value) {
  return guarded([&] { return cstr_to_string(value); });
}

std::string format_char_array_argument(const char* value, std::size_t size) {
  // At most size characters are read, so the array needs no terminating zero.
  return guarded([&] {
    std::size_t length = 0;
    while (length < size && value[length] != '\0') ++length;
    return std::string(value, length);
  });
}

std::string format_wide_c_string_argument(const wchar_t* value) {
  return guarded([&] { return as_string(value); });
}

std::string format_wide_char_array_argument(const wchar_t* value, std::size_t size) {
  return guarded([&] {
    std::size_t length = 0;
    while (length < size && value[length] != L'\0') ++length;
    return as_string(std::wstring_view(value, length));
  });
}

// The demangled name from Boost.TypeIndex, the same for every value of the type.
std::string format_type_name_argument(const std::type_info& type) {
  return guarded([&] { return boost::typeindex::stl_type_index(type).pretty_name(); });
}

std::string format_undefined_argument() {
  return guarded([] { return std::string("undefined"); });
}

}  // namespace detail

}  // namespace util
