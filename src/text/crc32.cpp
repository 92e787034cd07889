#include "text/crc32.h"

#include <array>
#include <cstring>

namespace util {

namespace {

const char kInvalidFileNameChars[] = "~\"#%&*:<>?/\\{|}.";

using crc_table_t = std::array<std::uint32_t, 256>;

crc_table_t make_crc_table() {
  crc_table_t table{};
  for (std::uint32_t i = 0; i < table.size(); ++i) {
    std::uint32_t reg = i;
    for (int bit = 0; bit < 8; ++bit) {
      reg = (reg & 1U) != 0 ? (reg >> 1) ^ 0xEDB88320U : reg >> 1;
    }
    table[i] = reg;
  }
  return table;
}

// A function-local static: built once, on first use, safely when several threads arrive together.
const crc_table_t& crc_table() {
  static const crc_table_t table = make_crc_table();
  return table;
}

}  // namespace

std::uint64_t crc32(const void* data, std::size_t length) {
  if (data == nullptr || length == 0) {
    return 0;
  }
  const crc_table_t& table = crc_table();
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint32_t reg = 0xFFFFFFFFU;
  for (std::size_t i = 0; i < length; ++i) {
    reg = (reg >> 8) ^ table[(reg ^ bytes[i]) & 0xFFU];
  }
  return reg ^ 0xFFFFFFFFU;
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
