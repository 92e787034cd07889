/*
 * Reads integers through the C library's strtol family or a hand-written hex loop, and truth
 * values by case-insensitive comparison. Two helpers decide what counts as a failure: one refuses
 * only the empty text, and the other refuses a text in which the reader consumed nothing. Both
 * helpers keep errno as the caller had it. The named decimal, hex and wide readers each pick a
 * helper, a C function and a base, and the wide readers first convert their text to narrow text.
 * The hex template is defined here and explicitly instantiated for the eight fixed-width integer
 * types.
 */
#include "text/number_parsing.h"

#include <cerrno>
#include <cstdlib>
#include <type_traits>

#include "exc/runtime_exc.h"
#include "text/checked_cast.h"
#include "text/multibyte_text.h"
#include "text/string_helpers.h"
#include "text/unicode_to_utf8.h"

namespace util {

namespace {

const char kSignedFailed[] = "Cannot convert string value to signed integer. Given string: [%1].";
const char kUnsignedFailed[] = "Cannot convert string value to unsigned integer. Given string: [%1].";

// The C readers set errno on overflow; nothing here looks at it, and the caller's value is kept.
class errno_keeper_t {
 public:
  // Saves errno when it is made and restores it when it is destroyed, so an errno set by the
  // reader never reaches the caller.
  errno_keeper_t() : m_saved(errno) {}
  ~errno_keeper_t() { errno = m_saved; }
  errno_keeper_t(const errno_keeper_t&) = delete;
  errno_keeper_t& operator=(const errno_keeper_t&) = delete;

 private:
  int m_saved;
};

template <typename R>
R read_refusing_empty(const std::string& text, int base, R (*reader)(const char*, char**, int),
                      const char* message) {
  if (text.empty()) {
    throw exc::runtime_exc_t(message, text);
  }
  errno_keeper_t keeper;
  // No end pointer is asked for, so a text without digits, such as "abc", reads as 0 rather than
  // failing.
  return reader(text.c_str(), nullptr, base);
}

template <typename R>
R read_refusing_no_digit(const std::string& text, int base, R (*reader)(const char*, char**, int),
                         const char* message) {
  R value = 0;
  char* end = nullptr;
  {
    errno_keeper_t keeper;
    value = reader(text.c_str(), &end, base);
  }
  // The strto* functions leave end at the start when no digits were read: "  x" and "" are
  // refused, while "12abc" gives 12.
  if (end == text.c_str()) {
    throw exc::runtime_exc_t(message, text);
  }
  return value;
}

template <typename T>
T hex_to_number_impl(const std::string& text) {
  using unsigned_t = typename std::make_unsigned<T>::type;
  if (text.empty()) {
    throw exc::runtime_exc_t(
        std::string("Failed to convert {string} to numeric type: Incorrect parameter <value: {empty}>"));
  }
  T value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      throw exc::runtime_exc_t(std::string("Failed to convert hex-char '") + c + "' ('\\" +
                               std::to_string(static_cast<unsigned char>(c)) + "') to number");
    }
    // Each digit enters the low nibble; the shift that makes room for the next digit follows,
    // except after the last one.
    value = static_cast<T>(value | digit);
    if (i + 1 < text.size()) {
      // The shift is done on the unsigned pattern of T's width; shifting back is arithmetic for a
      // signed T, so a digit that reaches the sign bit is caught as well as one shifted out.
      const T shifted = static_cast<T>(static_cast<unsigned_t>(static_cast<unsigned_t>(value) << 4));
      // For std::int8_t, "7f" gives 7, which shifts to 0x70 and back to 7, then becomes 0x7f =
      // 127. "80" gives 8, which shifts to 0x80 (-128) and back to -8, so it is refused.
      if (static_cast<T>(shifted >> 4) != value) {
        throw exc::runtime_exc_t(std::string("Failed to convert {string} to numeric type: Too huge value"));
      }
      value = shifted;
    }
  }
  return value;
}

}  // namespace

long str_to_long(const std::string& text, int base) {
  return read_refusing_empty<long>(text, base, std::strtol, kSignedFailed);
}

std::int64_t str_to_int64(const std::string& text, int base) {
  return read_refusing_empty<long long>(text, base, std::strtoll, kSignedFailed);
}

unsigned long str_to_ulong(const std::string& text, int base) {
  return read_refusing_empty<unsigned long>(text, base, std::strtoul, kUnsignedFailed);
}

long parse_long(const std::string& text, int base) {
  return read_refusing_no_digit<long>(text, base, std::strtol, kSignedFailed);
}

unsigned long parse_ulong(const std::string& text, int base) {
  return read_refusing_no_digit<unsigned long>(text, base, std::strtoul, kUnsignedFailed);
}

std::uint64_t parse_uint64(const std::string& text, int base) {
  return read_refusing_no_digit<unsigned long long>(text, base, std::strtoull, kUnsignedFailed);
}

long string_to_long(const std::string& text) { return parse_long(text, 10); }

// strtol in base 16 also accepts a sign ahead of the optional prefix.
long hex_string_to_long(const std::string& text) { return parse_long(text, 16); }

// Reads with strtoll directly, under the same no-digit rule as parse_long.
std::int64_t string_to_int64(const std::string& text) {
  return read_refusing_no_digit<long long>(text, 10, std::strtoll, kSignedFailed);
}

unsigned long string_to_ulong(const std::string& text) { return parse_ulong(text, 10); }

std::uint64_t string_to_uint64(const std::string& text) { return parse_uint64(text, 10); }

int string_to_int(const std::wstring& text) {
  // This conversion uses the current locale, while the unsigned wide readers below convert through
  // UTF-8.
  return checked_cast<int>(string_to_long(unicode_to_multibyte(text)));
}

std::uint32_t string_to_uint32(const std::wstring& text) {
  return checked_cast<std::uint32_t>(string_to_ulong(unicode_to_utf8(text)));
}

std::uint64_t string_to_uint64(const std::wstring& text) { return string_to_uint64(unicode_to_utf8(text)); }

unsigned long string_to_unsigned_long(const std::wstring& text) {
  return string_to_uint64(unicode_to_utf8(text));
}

template <typename T>
T hex_to_number(const std::string& text) {
  return hex_to_number_impl<T>(text);
}

template <typename T>
T hex_to_number(const std::wstring& text) {
  return hex_to_number_impl<T>(unicode_to_utf8(text));
}

// The template bodies live only in this file, so each listed type needs an explicit instantiation
// here before other files can link against it.
#define OSKEL_HEX_TO_NUMBER(T)                          \
  template T hex_to_number<T>(const std::string& text); \
  template T hex_to_number<T>(const std::wstring& text);
OSKEL_HEX_TO_NUMBER(std::int8_t)
OSKEL_HEX_TO_NUMBER(std::uint8_t)
OSKEL_HEX_TO_NUMBER(std::int16_t)
OSKEL_HEX_TO_NUMBER(std::uint16_t)
OSKEL_HEX_TO_NUMBER(std::int32_t)
OSKEL_HEX_TO_NUMBER(std::uint32_t)
OSKEL_HEX_TO_NUMBER(std::int64_t)
OSKEL_HEX_TO_NUMBER(std::uint64_t)
#undef OSKEL_HEX_TO_NUMBER

bool string_to_bool(const std::string& text) {
  // The first match decides: any casing of "true" returns at once, and otherwise only "false" in
  // any case, or "0", makes the result false.
  if (icompare(text, "true") == 0) {
    return true;
  }
  return icompare(text, "false") != 0 && icompare(text, "0") != 0;
}

}  // namespace util
