/*
 * Formats numbers, byte counts and millisecond durations as text, and reads numbers back
 * leniently, all through standard string streams and strtoll. Small stream helpers in the
 * anonymous namespace do the work. The public overloads only choose a helper and its width or
 * precision, and the byte-size and duration writers walk the unit tables. No state is kept between
 * calls.
 */
#include "text/number_text.h"

#include <cstdlib>
#include <iomanip>
#include <iterator>
#include <sstream>

#include "text/format_text.h"
#include "text/string_helpers.h"
#include "text/unicode_to_utf8.h"

namespace util {

namespace {

template <class T>
std::string decimal(T value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

template <class T>
std::wstring wide_decimal(T value) {
  std::wostringstream stream;
  stream << value;
  return stream.str();
}

std::string fixed(double value, int decimals) {
  std::ostringstream stream;
  stream << std::fixed << std::setprecision(decimals) << value;
  return stream.str();
}

std::string hex(std::uint64_t value, int digits) {
  std::ostringstream stream;
  stream << "0x" << std::hex << std::setfill('0') << std::setw(digits) << value;
  return stream.str();
}

// Empty or all-blank text fails before value is touched, so the 0 start value is returned. Other
// unreadable text also yields 0, and out-of-range text yields the type's nearest limit, which the
// stream sets itself.
template <class T>
T read(const std::string& text) {
  std::istringstream stream(text);
  T value = 0;
  stream >> value;
  return value;
}

struct DurationUnit {
  std::uint64_t per_unit;  // of the previous unit
  const char* name;
};

// Each entry divides the count of the unit before it: 1000 msec make a second, 60 seconds a
// minute, 60 minutes an hour and 24 hours a day. Days grow without limit.
constexpr DurationUnit kDurationUnits[] = {
    {1000, "second(s)"},
    {60, "minute(s)"},
    {60, "hour(s)"},
    {24, "day(s)"},
};

constexpr const char* kByteSizeUnits[] = {" KiB", " MiB", " GiB", " TiB"};
constexpr const char* kSizePieces[] = {"", "Kb", "Mb", "Gb", "Tb"};

}  // namespace

std::string to_string(unsigned long value) { return decimal(value); }
std::string to_string(unsigned long long value) { return decimal(value); }
std::string to_string(long long value) { return decimal(value); }
std::string to_string(long value) { return decimal(value); }
std::string to_string(int value) { return decimal(value); }
std::string to_string(unsigned int value) { return decimal(value); }
std::string to_string(short value) { return decimal(value); }
std::string to_string(unsigned short value) { return decimal(value); }
std::string to_string(signed char value) { return decimal(static_cast<int>(value)); }
std::string to_string(unsigned char value) { return decimal(static_cast<unsigned int>(value)); }
std::string to_string(double value) { return fixed(value, 4); }
std::string to_string(double value, int decimals) { return fixed(value, decimals); }
std::string to_string(float value, int decimals) { return fixed(value, decimals); }

std::string size_to_string(unsigned long value) { return to_string(value); }
std::string uint64_to_string(unsigned long value) { return to_string(value); }
std::string int_to_string(int value) { return to_string(value); }

std::wstring to_wstring(int value) { return wide_decimal(value); }
std::wstring to_wstring(unsigned long value) { return wide_decimal(value); }

std::string to_string_grouped(std::uint64_t value) {
  std::string text = decimal(value);
  // Inserting from the right end leftwards keeps the positions still to come valid: "1234567" gets
  // a comma at 4, then at 1.
  for (std::size_t at = text.size(); at > 3; at -= 3) text.insert(at - 3, 1, ',');
  return text;
}

std::string format_byte_size(std::uint64_t bytes) {
  if (bytes < 1024) return decimal(bytes);
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  value *= 1.0 / 1024;
  // The unit is chosen by comparing the exact integer with 2^(10*(unit+2)), capped at TiB: 3145728
  // reaches 2^20 and gives "3.000 MiB", while 2^50 gives "1024.000 TiB".
  while (unit + 1 < std::size(kByteSizeUnits) && bytes >= (std::uint64_t{1} << (10 * (unit + 2)))) {
    value *= 1.0 / 1024;
    ++unit;
  }
  return fixed(value, 3) + kByteSizeUnits[unit];
}

std::string size_breakdown(std::uint64_t bytes) {
  // Without this case the loop would give "0 (0)".
  if (bytes == 0) return "0";
  constexpr std::size_t kLast = std::size(kSizePieces) - 1;
  std::string text;
  for (std::size_t i = 0; i <= kLast; ++i) {
    const std::uint64_t higher = bytes >> (10 * i);
    // The last piece keeps all its higher bits: a count of 2^50 or more is still "1024 Tb", not "0 Tb".
    const std::uint64_t piece = i == kLast ? higher : (higher & 0x3FF);
    // Each piece goes in front, so the text reads highest first, and inner zero pieces stay: 1024
    // gives "1 Kb,0 (1024)".
    std::string next = decimal(piece) + " " + kSizePieces[i];
    if (i > 0) next += ",";
    text = next + text;
    if ((higher >> 10) == 0) break;
  }
  return text + "(" + decimal(bytes) + ")";
}

std::string duration_to_string(std::uint64_t milliseconds) {
  struct Value {
    std::uint64_t count;
    const char* unit;
  };
  // Largest unit first.
  std::vector<Value> values{{milliseconds, "msec"}};
  // Each pass splits the front count into whole units of the next size, put in front, and a
  // remainder left behind; it stops at the first unit not reached. 90061000 becomes 90061 s, then
  // 1501 min + 1 s, then 25 h + 1 min, then 1 day + 1 h.
  for (const DurationUnit& unit : kDurationUnits) {
    Value& largest = values.front();
    if (largest.count < unit.per_unit) break;
    const std::uint64_t count = largest.count / unit.per_unit;
    largest.count %= unit.per_unit;
    values.insert(values.begin(), Value{count, unit.name});
  }
  // Smaller remainders are dropped, not rounded: 3661000 gives "1 hour(s) and 1 minute(s)", and 0
  // gives "0 msec".
  std::string text = format_text("%1 %2", decimal(values[0].count), values[0].unit);
  if (values.size() > 1 && values[1].count != 0) {
    text = format_text("%1 and %2 %3", text, decimal(values[1].count), values[1].unit);
  }
  return text;
}

std::string to_hex_string(std::uint8_t value) { return hex(value, 2); }
std::string to_hex_string(std::uint16_t value) { return hex(value, 4); }
std::string to_hex_string(std::uint32_t value) { return hex(value, 8); }
std::string to_hex_string(std::uint64_t value) { return hex(value, 16); }
std::string to_hex_string(std::int32_t value) { return hex(static_cast<std::uint32_t>(value), 8); }

std::string char_to_hex4(char c) {
  // Through signed char, a byte from 0x80 up becomes negative and sign-extends into the high byte:
  // 0xC3 is -61, then 0xFFC3. 'A' gives "0041".
  const auto widened = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(c)));
  std::ostringstream stream;
  stream << std::hex << std::setfill('0') << std::setw(4) << widened;
  return stream.str();
}

std::string bool_to_string(bool value) { return value ? "true" : "false"; }
std::wstring bool_to_wstring(bool value) { return value ? L"true" : L"false"; }

std::string repeat(const std::string& text, int count) {
  std::string result;
  if (count <= 0) return result;
  result.reserve(text.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

std::string align_right(const std::string& text, std::size_t width) {
  if (text.size() >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

int stream_to_int(const std::string& text) { return read<int>(text); }
int stream_to_int(const std::wstring& text) { return stream_to_int(unicode_to_utf8(text)); }
// Read as int and then cast: "-1" gives 0xFFFFFFFF, and text above INT_MAX gives INT_MAX.
std::uint32_t stream_to_int32(const std::string& text) { return static_cast<std::uint32_t>(read<int>(text)); }
std::uint32_t stream_to_int32(const std::wstring& text) { return stream_to_int32(unicode_to_utf8(text)); }
unsigned int stream_to_uint(const std::string& text) { return read<unsigned int>(text); }
unsigned int stream_to_uint(const std::wstring& text) { return stream_to_uint(unicode_to_utf8(text)); }
long stream_to_long(const std::string& text) { return read<long>(text); }
long stream_to_long(const std::wstring& text) { return stream_to_long(unicode_to_utf8(text)); }
unsigned long long stream_to_uint64(const std::string& text) { return read<unsigned long long>(text); }
unsigned long long stream_to_uint64(const std::wstring& text) {
  return stream_to_uint64(unicode_to_utf8(text));
}
float stream_to_float(const std::string& text) { return read<float>(text); }
double stream_to_double(const std::string& text) { return read<double>(text); }

bool string_to_bool(const std::wstring& text) {
  // Any other text, such as "no" or "1", falls through to the "0" test and so gives true.
  if (iequals(text, L"true")) return true;
  if (iequals(text, L"false")) return false;
  return text != L"0";
}

std::vector<std::int64_t> parse_integer_list(const std::string& text, int base) {
  std::vector<std::int64_t> values;
  // c_str() ends the text with a NUL, so strtoll never reads past it.
  const char* const begin = text.c_str();
  const char* const end = begin + text.size();
  const char* position = begin;
  while (position < end) {
    char* stop = nullptr;
    const long long value = std::strtoll(position, &stop, base);
    // A failed conversion leaves stop at position, which ends the list at the first non-number or
    // at trailing blanks: "10 20 " gives 10 and 20.
    if (stop == position) break;
    values.push_back(static_cast<std::int64_t>(value));
    position = stop;
  }
  return values;
}

}  // namespace util
