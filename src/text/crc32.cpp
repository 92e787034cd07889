#include "text/crc32.h"

#include <zlib.h>

#include <cstring>

namespace util {

namespace {

const char kInvalidFileNameChars[] = "~\"#%&*:<>?/\\{|}.";

}  // namespace

// zlib computes this very checksum (ISO-HDLC, reflected polynomial 0xEDB88320, register and result
// inverted) from tables built when it was compiled, several bytes per step: an order of magnitude
// faster than a byte-at-a-time loop over a table of our own.
std::uint64_t crc32(const void* data, std::size_t length) {
  if (data == nullptr || length == 0) {
    return 0;
  }
  return ::crc32_z(0UL, static_cast<const Bytef*>(data), length);
}

std::uint64_t crc32(const std::string& text) { return crc32(text.data(), text.size()); }

std::string crc32_hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::uint64_t value = crc32(text);
  if (value == 0) {
    return "0";
  }
  std::string out;
  while (value != 0) {
    out.insert(out.begin(), kDigits[value & 0xFU]);
    value >>= 4;
  }
  return out;
}

bool has_invalid_file_name_chars(const std::string& text) {
  return text.find_first_of(kInvalidFileNameChars) != std::string::npos;
}

std::string remove_invalid_file_name_chars(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (std::strchr(kInvalidFileNameChars, c) == nullptr || c == '\0') {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace util
