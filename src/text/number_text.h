#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Numbers, truth values, byte counts and durations as text, and the lenient readers that give 0
// where no number can be read (the strict, throwing parsers are in text/number_parsing.h).
// Decimal texts come from string streams in their default state: no grouping, no "+".
namespace util {

std::string to_string(unsigned long value);
std::string to_string(unsigned long long value);
std::string to_string(long long value);
std::string to_string(long value);
std::string to_string(int value);
std::string to_string(unsigned int value);
std::string to_string(short value);
std::string to_string(unsigned short value);
// 8-bit values as decimal numbers, never as the character.
std::string to_string(signed char value);
std::string to_string(unsigned char value);
// Fixed notation: four decimals, or the given number of decimals.
std::string to_string(double value);
std::string to_string(double value, int decimals);
std::string to_string(float value, int decimals);

std::string size_to_string(unsigned long value);
std::string uint64_to_string(unsigned long value);
std::string int_to_string(int value);

std::wstring to_wstring(int value);
std::wstring to_wstring(unsigned long value);

// Decimal with "," between groups of three digits: 1234567 gives "1,234,567", 0 gives "0".
std::string to_string_grouped(std::uint64_t value);

// Below 1024 the plain number; otherwise three decimals and the largest fitting unit of " KiB",
// " MiB", " GiB" and " TiB" (1536 gives "1.500 KiB").
std::string format_byte_size(std::uint64_t bytes);

// The count in 10-bit pieces, highest first, then the full value: 1536 gives "1 Kb,512 (1536)".
// The "Tb" piece holds every bit from bit 40 up, so the pieces always add up to the value.
std::string size_breakdown(std::uint64_t bytes);

// The largest unit of milliseconds, seconds, minutes, hours and days, and the next smaller one when
// it is not 0: 90061000 gives "1 day(s) and 1 hour(s)", 59999 gives "59 second(s) and 999 msec".
std::string duration_to_string(std::uint64_t milliseconds);

// "0x" and lower-case hex digits zero-filled to the type's width; a negative value shows its two's
// complement.
std::string to_hex_string(std::uint8_t value);
std::string to_hex_string(std::uint16_t value);
std::string to_hex_string(std::uint32_t value);
std::string to_hex_string(std::uint64_t value);
std::string to_hex_string(std::int32_t value);

// Four lower-case hex digits of the byte taken as signed and widened to 16 bits: 0xC3 gives "ffc3".
std::string char_to_hex4(char c);

std::string bool_to_string(bool value);
std::wstring bool_to_wstring(bool value);

// `text` `count` times in a row; a count of 0 or less gives empty text.
std::string repeat(const std::string& text, int count);

// `text` padded on the left with blanks to `width`; a longer text is returned unchanged.
std::string align_right(const std::string& text, std::size_t width);

// Lenient readers: one value by stream extraction (leading white space, a sign, digits), whatever
// follows ignored; 0 when no number can be read, the type's nearest limit when out of range. Wide
// texts are read through their UTF-8 form.
int stream_to_int(const std::string& text);
int stream_to_int(const std::wstring& text);
std::uint32_t stream_to_int32(const std::string& text);  // read as int
std::uint32_t stream_to_int32(const std::wstring& text);
unsigned int stream_to_uint(const std::string& text);
unsigned int stream_to_uint(const std::wstring& text);
long stream_to_long(const std::string& text);
long stream_to_long(const std::wstring& text);
unsigned long long stream_to_uint64(const std::string& text);
unsigned long long stream_to_uint64(const std::wstring& text);
float stream_to_float(const std::string& text);
double stream_to_double(const std::string& text);

// "true" (any case) gives true; "false" (any case) and "0" give false; every other text, the empty
// text included, gives true.
bool string_to_bool(const std::wstring& text);

// The integers at the start of the text, read one after the other with strtoll in `base` (blanks
// and a sign allowed, "0x" in base 16) until something that is not a number: "10 x 20" gives 10.
std::vector<std::int64_t> parse_integer_list(const std::string& text, int base);

}  // namespace util
