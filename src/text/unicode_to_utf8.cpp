/*
 * Converts wide text to UTF-8 in two passes over the input. The first pass adds up each value's
 * encoded length from utf8_length. The second writes lead and continuation bytes into a string of
 * exactly that size. Around it sit a wrapper that catches all exceptions, a one-byte ASCII test,
 * and a call that sets the C locale from the environment.
 */
#include "text/unicode_to_utf8.h"

#include <clocale>
#include <cstddef>
#include <cstdint>

namespace util {

namespace {

// Byte counts by value: up to 0x7F is one, up to 0x7FF two, up to 0xFFFF three, and anything above
// is four.
std::size_t utf8_length(std::uint32_t c) {
  if (c <= 0x7F) return 1;
  if (c <= 0x7FF) return 2;
  if (c <= 0xFFFF) return 3;
  return 4;
}

}  // namespace

std::string unicode_to_utf8(const std::wstring& text) {
  if (text.empty()) return std::string();

  // On the path of nearly every log line: size first, then one allocation and writes in place.
  std::size_t size = 0;
  for (wchar_t w : text) size += utf8_length(static_cast<std::uint32_t>(w));
  std::string result(size, '\0');

  std::size_t out = 0;
  for (wchar_t w : text) {
    const std::uint32_t c = static_cast<std::uint32_t>(w);
    switch (utf8_length(c)) {
      case 1:
        result[out++] = static_cast<char>(c);
        break;
      case 2:
        // For U+00E9: 0xC0 + 3 gives 0xC3, then 0x80 + 0x29 gives 0xA9.
        result[out++] = static_cast<char>(0xC0 + (c >> 6));
        result[out++] = static_cast<char>(0x80 + (c & 0x3F));
        break;
      case 3:
        result[out++] = static_cast<char>(0xE0 + (c >> 12));
        result[out++] = static_cast<char>(0x80 + ((c >> 6) & 0x3F));
        result[out++] = static_cast<char>(0x80 + (c & 0x3F));
        break;
      default:
        result[out++] = static_cast<char>(0xF0 + ((c >> 18) & 0x07));
        result[out++] = static_cast<char>(0x80 + ((c >> 12) & 0x3F));
        result[out++] = static_cast<char>(0x80 + ((c >> 6) & 0x3F));
        result[out++] = static_cast<char>(0x80 + (c & 0x3F));
        break;
    }
  }
  return result;
}

std::string unicode_to_utf8_nothrow(const std::wstring& text) noexcept {
  try {
    return unicode_to_utf8(text);
  } catch (...) {
    return std::string();
  }
}

bool is_ascii(char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; }

const char* set_locale_from_environment() { return std::setlocale(LC_ALL, ""); }

}  // namespace util
