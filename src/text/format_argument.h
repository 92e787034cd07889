#pragma once

// The text of one argument of the typed message formatter. Every header of the library reaches this
// one through format_message.h, so the class types with a rule of their own are only declared here;
// their rules live in format_argument.cpp.

#include <boost/optional/optional_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

class CUtf8String;

namespace boost {
namespace filesystem {
class path;
}  // namespace filesystem
}  // namespace boost

namespace util {

// Text accessors. A null pointer gives empty text; wide text comes back as UTF-8.
const std::string& as_string(const std::string& value);
std::string cstr_to_string(const char* value);
std::string as_string(std::string_view value);
std::string as_string(const std::wstring& value);
std::string as_string(const wchar_t* value);
std::string as_string(std::wstring_view value);

// One rule per argument type. None of them lets a std::exception out: a failing conversion gives
// "[Cannot format argument. Exception: <what>]" in place of the text.
std::string format_argument(const std::string& value);
std::string format_argument(const CUtf8String& value);
std::string format_argument(bool value);
std::string format_argument(int value);
std::string format_argument(unsigned char value);
std::string format_argument(unsigned short value);
std::string format_argument(unsigned int value);
std::string format_argument(long value);
std::string format_argument(unsigned long value);
std::string format_argument(float value);
std::string format_argument(double value);
// Clock form "[<days>d ]hh:mm:ss.mmm"; a negative duration is "-" and the form of its magnitude.
std::string format_argument(std::chrono::nanoseconds value);
std::string format_argument(const boost::filesystem::path& value);
std::string format_argument(const std::wstring& value);
std::string format_argument(std::wstring_view value);

namespace detail {
// The argument error text; empty text if even that cannot be built.
std::string format_argument_error(const std::exception& e) noexcept;
std::string format_c_string_argument(const char* value);
std::string format_char_array_argument(const char* value, std::size_t size);
std::string format_wide_c_string_argument(const wchar_t* value);
std::string format_wide_char_array_argument(const wchar_t* value, std::size_t size);
std::string format_type_name_argument(const std::type_info& type);
std::string format_undefined_argument();

template <class T, class Char>
constexpr bool is_text_pointer_v =
    std::conjunction_v<std::is_pointer<T>, std::is_same<std::remove_cv_t<std::remove_pointer_t<T>>, Char>>;
template <class T, class Char>
constexpr bool is_text_array_v =
    std::rank_v<T> == 1 && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, Char>;
}  // namespace detail

// Any other duration is printed as its nanosecond count.
template <class Rep, class Period>
std::string format_argument(const std::chrono::duration<Rep, Period>& value) {
  std::chrono::nanoseconds nanoseconds{};
  try {
    nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(value);
  } catch (const std::exception& e) {
    return detail::format_argument_error(e);
  }
  return format_argument(nanoseconds);
}

// Every type without a rule of its own, stream output operator or not, prints its type name, as in
// "boost::shared_ptr<tm>". Pointers to and arrays of characters are text: an array ends at its
// first zero or at its size.
template <class T>
std::string format_argument(const T& value) {
  if constexpr (detail::is_text_pointer_v<T, char>) {
    return detail::format_c_string_argument(value);
  } else if constexpr (detail::is_text_array_v<T, char>) {
    return detail::format_char_array_argument(value, std::extent_v<T>);
  } else if constexpr (detail::is_text_pointer_v<T, wchar_t>) {
    return detail::format_wide_c_string_argument(value);
  } else if constexpr (detail::is_text_array_v<T, wchar_t>) {
    return detail::format_wide_char_array_argument(value, std::extent_v<T>);
  } else {
    (void)value;
    return detail::format_type_name_argument(typeid(T));
  }
}

// An empty optional is "undefined"; a set one gives the text of its value by that value's rule.
template <class T>
std::string format_argument(const boost::optional<T>& value) {
  if (!value) return detail::format_undefined_argument();
  return format_argument(*value);
}

}  // namespace util
