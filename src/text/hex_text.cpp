/*
 * Writes integers and byte buffers as lower-case hexadecimal and reads hex text back into bytes.
 * The twenty integer overloads all forward to one template. That template writes every nibble of
 * the type's unsigned bit pattern and, for the compact forms, trims whole leading zero bytes. The
 * buffer writers index a shared digit table directly, while byte_to_hex goes through hex_digit.
 * The reader combines pairs of hex_letter_to_digit results and wraps any failure in a trace entry
 * that carries the source text.
 */
#include "text/hex_text.h"

#include <set>
#include <type_traits>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace util {

namespace {

const char kDigits[] = "0123456789abcdef";

template <typename T>
std::string to_hex_core(T value, bool drop_zero_bytes) {
  using unsigned_t = typename std::make_unsigned<T>::type;
  // Two digits per byte of T, filled from the right one nibble at a time; the unsigned cast makes
  // int -1 come out as "ffffffff".
  const int width = static_cast<int>(sizeof(T) * 2);
  unsigned_t bits = static_cast<unsigned_t>(value);
  std::string out(width, '0');
  for (int i = width - 1; i >= 0; --i) {
    out[i] = kDigits[bits & 0xFU];
    bits = static_cast<unsigned_t>(bits >> 4);
  }
  if (!drop_zero_bytes) {
    return out;
  }
  std::size_t drop = 0;
  // Stops two digits before the end so that the last byte is always kept: unsigned int 0 gives
  // "00".
  while (drop + 2 < out.size() && out[drop] == '0' && out[drop + 1] == '0') {
    drop += 2;
  }
  return out.substr(drop);
}

}  // namespace

std::string to_hex(unsigned char value) { return to_hex_core(value, false); }
std::string to_hex(signed char value) { return to_hex_core(value, false); }
std::string to_hex(unsigned short value) { return to_hex_core(value, false); }
std::string to_hex(short value) { return to_hex_core(value, false); }
std::string to_hex(unsigned int value) { return to_hex_core(value, false); }
std::string to_hex(int value) { return to_hex_core(value, false); }
std::string to_hex(unsigned long value) { return to_hex_core(value, false); }
std::string to_hex(long value) { return to_hex_core(value, false); }
std::string to_hex(unsigned long long value) { return to_hex_core(value, false); }
std::string to_hex(long long value) { return to_hex_core(value, false); }

std::string to_hex_compact(unsigned char value) { return to_hex_core(value, true); }
std::string to_hex_compact(signed char value) { return to_hex_core(value, true); }
std::string to_hex_compact(unsigned short value) { return to_hex_core(value, true); }
std::string to_hex_compact(short value) { return to_hex_core(value, true); }
std::string to_hex_compact(unsigned int value) { return to_hex_core(value, true); }
std::string to_hex_compact(int value) { return to_hex_core(value, true); }
std::string to_hex_compact(unsigned long value) { return to_hex_core(value, true); }
std::string to_hex_compact(long value) { return to_hex_core(value, true); }
std::string to_hex_compact(unsigned long long value) { return to_hex_core(value, true); }
std::string to_hex_compact(long long value) { return to_hex_core(value, true); }

std::string hex_digit(std::int8_t value) {
  // std::int8_t is signed, so negative values are refused here as well as values of 16 and above.
  if (value < 0 || value > 15) {
    throw exc::runtime_exc_t("Unable to convert numeric to hex digit: [%1].", static_cast<int>(value));
  }
  return std::string(1, kDigits[value]);
}

std::string byte_to_hex(unsigned char byte) {
  // Both nibbles lie in 0..15, so hex_digit cannot throw here.
  const std::string low = hex_digit(static_cast<std::int8_t>(byte & 0x0F));
  const std::string high = hex_digit(static_cast<std::int8_t>(byte >> 4));
  return high + low;
}

std::string bytes_to_hex(std::size_t count, const void* data) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  // Two characters per byte; a count of 0 gives the empty text.
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

std::string to_hex_spaced(std::size_t count, const void* data) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) {
      out.push_back(' ');
    }
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

int hex_letter_to_digit(char letter) {
  if (letter >= '0' && letter <= '9') {
    return letter - '0';
  }
  // Clearing bit 0x20 maps 'a'-'f' onto 'A'-'F'; among all char values, only those two ranges land
  // in 'A'-'F' after it.
  const char upper = static_cast<char>(letter & ~0x20);
  if (upper >= 'A' && upper <= 'F') {
    return upper - 'A' + 10;
  }
  throw exc::runtime_exc_t("Cannot convert letter '%1' to digit.", std::string(1, letter));
}

boost::shared_ptr<cnt::array_t<char>> hex_to_byte_array(const std::string& text) {
  try {
    // Odd length is refused before anything is allocated: "abc" throws, while "a1" gives one byte
    // 0xa1.
    if (text.size() % 2 != 0) {
      throw exc::runtime_exc_t("Invalid length of the data.");
    }
    auto bytes = boost::shared_ptr<cnt::array_t<char>>(new cnt::array_t<char>(text.size() / 2, '\0'));
    for (std::size_t i = 0; i < bytes->size(); ++i) {
      // The first character of each pair is the high nibble; a bad letter throws from
      // hex_letter_to_digit and is caught below.
      const int high = hex_letter_to_digit(text[2 * i]);
      const int low = hex_letter_to_digit(text[2 * i + 1]);
      (*bytes)[i] = static_cast<char>((high << 4) | low);
    }
    return bytes;
  } catch (const std::exception& e) {
    // Every failure, the length check included, is rethrown with the source text as %1.
    exc::rethrow_with_trace_fmt1("Failed to convert string to binary array, specified string: '%1'.", text,
                                 e);
  }
}

bool is_hex_string(const std::wstring& text) {
  // Built once, on the first call; lookups match the exact wide character.
  static const std::set<wchar_t> kHexChars = {L'0', L'1', L'2', L'3', L'4', L'5', L'6', L'7',
                                              L'8', L'9', L'A', L'B', L'C', L'D', L'E', L'F',
                                              L'a', L'b', L'c', L'd', L'e', L'f'};
  if (text.empty()) {
    return false;
  }
  for (wchar_t c : text) {
    if (kHexChars.count(c) == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace util
