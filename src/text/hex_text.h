// Integers and byte sequences as lower-case hexadecimal text, and hex text back to bytes.
// (Hex text to integers: number_parsing.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "base/byte_array.h"

namespace util {

// All digits of the type's width: 2, 4, 8 or 16. A signed value shows its two's-complement bits.
std::string to_hex(unsigned char value);
std::string to_hex(signed char value);
std::string to_hex(unsigned short value);
std::string to_hex(short value);
std::string to_hex(unsigned int value);
std::string to_hex(int value);
std::string to_hex(unsigned long value);
std::string to_hex(long value);
std::string to_hex(unsigned long long value);
std::string to_hex(long long value);

// Whole leading zero bytes dropped, the last byte always kept: 0x00012345 gives "012345".
std::string to_hex_compact(unsigned char value);
std::string to_hex_compact(signed char value);
std::string to_hex_compact(unsigned short value);
std::string to_hex_compact(short value);
std::string to_hex_compact(unsigned int value);
std::string to_hex_compact(int value);
std::string to_hex_compact(unsigned long value);
std::string to_hex_compact(long value);
std::string to_hex_compact(unsigned long long value);
std::string to_hex_compact(long long value);

// One digit for 0 to 15; anything else throws exc::runtime_exc_t.
std::string hex_digit(std::int8_t value);
std::string byte_to_hex(unsigned char byte);

// Two digits per byte, no separator.
std::string bytes_to_hex(std::size_t count, const void* data);
template <class ByteIterator>
std::string bytes_to_hex(ByteIterator first, ByteIterator last) {
  std::string out;
  for (; first != last; ++first) {
    out += byte_to_hex(static_cast<unsigned char>(*first));
  }
  return out;
}

// Two digits per byte, one blank between bytes.
std::string to_hex_spaced(std::size_t count, const void* data);

// '0'-'9', 'A'-'F' and 'a'-'f' give 0 to 15; anything else throws exc::runtime_exc_t.
int hex_letter_to_digit(char letter);

// Hex text of even length (digits of either case, nothing else) to its bytes. A failure carries the
// trace entry "Failed to convert string to binary array, specified string: '<text>'.".
boost::shared_ptr<cnt::array_t<char>> hex_to_byte_array(const std::string& text);

// True when the text is not empty and holds only hex digits of either case.
bool is_hex_string(const std::wstring& text);

}  // namespace util
