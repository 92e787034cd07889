// Strict readers of numbers and truth values from text. Decimal readers run over the C library's
// strtol family (leading white space skipped, one sign, the rest after the digits ignored, a value
// out of range giving the C function's limit); they throw exc::runtime_exc_t "Cannot convert string
// value to signed integer. Given string: [%1]." or its "unsigned" twin. The caller's errno is left as
// it was.
#pragma once

#include <cstdint>
#include <string>

namespace util {

// Refuse only the empty text; a text without digits reads as 0.
long str_to_long(const std::string& text, int base);
std::int64_t str_to_int64(const std::string& text, int base);
unsigned long str_to_ulong(const std::string& text, int base);

// Refuse a text in which no digit could be read (the empty text too).
long parse_long(const std::string& text, int base);
unsigned long parse_ulong(const std::string& text, int base);
std::uint64_t parse_uint64(const std::string& text, int base);

long string_to_long(const std::string& text);
long hex_string_to_long(const std::string& text);  // base 16, "0x" accepted
std::int64_t string_to_int64(const std::string& text);
unsigned long string_to_ulong(const std::string& text);
std::uint64_t string_to_uint64(const std::string& text);  // "-1" gives the largest value

// Wide readers. A 32-bit result is the full reading narrowed with util::checked_cast, so a value the
// type cannot hold is refused, never cut to its low 32 bits.
int string_to_int(const std::wstring& text);  // through the locale's multibyte form
std::uint32_t string_to_uint32(const std::wstring& text);
std::uint64_t string_to_uint64(const std::wstring& text);
unsigned long string_to_unsigned_long(const std::wstring& text);

// Strict hex reader for the eight integer types of 8 to 64 bits: digits of either case only, no
// prefix, sign or blank; any number of leading zeros; a value the type cannot hold (for a signed
// type, anything with the sign bit set) is refused. Instantiated for std::int8_t ... std::uint64_t.
template <typename T>
T hex_to_number(const std::string& text);
template <typename T>
T hex_to_number(const std::wstring& text);  // through UTF-8

// "true" (any case) gives true; "false" (any case) and "0" give false; anything else, the empty text
// included, gives true.
bool string_to_bool(const std::string& text);

}  // namespace util
