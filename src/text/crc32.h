// CRC-32 (ISO-HDLC / IEEE 802.3, the checksum zlib computes) and the characters a file name may not
// hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace util {

// The checksum is 32 bits; it is returned in 64 bits whose upper half is 0.
// 0 for a null pointer or zero length.
std::uint64_t crc32(const void* data, std::size_t length);
std::uint64_t crc32(const std::string& text);

// Lower-case hex of the checksum without prefix or leading zeros; "0" for empty text.
std::string crc32_hex(const std::string& text);

// The set is ~"#%&*:<>?/\{|}. (full stop included).
bool has_invalid_file_name_chars(const std::string& text);
std::string remove_invalid_file_name_chars(const std::string& text);

}  // namespace util
