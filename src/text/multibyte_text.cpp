/*
 * Converts between wide text and the current C locale's multibyte encoding with the C library's
 * two-pass calls. The first call asks for the length, and the second converts into a buffer one
 * element longer. The throwing conversions feed the UTF-8 path, the _nothrow wrappers and the CRC
 * helpers, which checksum the multibyte bytes of wide text.
 */
#include "text/multibyte_text.h"

#include <cstdlib>
#include <vector>

#include "exc/runtime_exc.h"
#include "text/crc32.h"
#include "text/format_message.h"
#include "text/unicode_to_utf8.h"

namespace util {

namespace {

// The value wcstombs and mbstowcs return when a character cannot be converted.
const std::size_t kConversionError = static_cast<std::size_t>(-1);

}  // namespace

std::string unicode_to_multibyte(const std::wstring& text) {
  // Answered before the C library is asked, because a zero length is treated as a failure below.
  if (text.empty()) {
    return std::string();
  }
  const std::size_t needed = std::wcstombs(nullptr, text.c_str(), 0);
  // A nonempty text that converts to nothing, such as one whose first character is NUL, is refused
  // as well.
  if (needed == 0 || needed == kConversionError) {
    throw exc::runtime_exc_t(
        "Unicode string cannot be converted to multibyte string. Failed to get buffer size. ");
  }
  // The length excludes the terminator, so one more element is added for the NUL the second call
  // writes.
  std::vector<char> buffer(needed + 1, '\0');
  const std::size_t written = std::wcstombs(buffer.data(), text.c_str(), buffer.size());
  if (written == 0 || written == kConversionError) {
    throw exc::runtime_exc_t("Unicode string cannot be converted to multibyte string.");
  }
  return std::string(buffer.data());
}

std::wstring multibyte_to_unicode(const std::string& text) {
  if (text.empty()) {
    return std::wstring();
  }
  const std::size_t needed = std::mbstowcs(nullptr, text.c_str(), 0);
  if (needed == 0 || needed == kConversionError) {
    throw exc::runtime_exc_t(
        "Multibyte string cannot be converted to unicode string. Failed to get buffer size. Source "
        "string: [%1].",
        text);
  }
  std::vector<wchar_t> buffer(needed + 1, L'\0');
  const std::size_t written = std::mbstowcs(buffer.data(), text.c_str(), buffer.size());
  if (written == 0 || written == kConversionError) {
    throw exc::runtime_exc_t("Multibyte string cannot be converted to unicode string. Source string: [%1].",
                             text);
  }
  return std::wstring(buffer.data());
}

std::string multibyte_to_utf8(const std::string& text) { return unicode_to_utf8(multibyte_to_unicode(text)); }

std::string unicode_to_multibyte_nothrow(const std::wstring& text) {
  try {
    return unicode_to_multibyte(text);
  } catch (const std::exception&) {
    return "UNICODE->ANSI failed";
  }
}

std::wstring multibyte_to_unicode_nothrow(const std::string& text) {
  try {
    return multibyte_to_unicode(text);
  } catch (const std::exception&) {
    return L"ANSI -> UNICODE failed.";
  }
}

std::string multibyte_to_utf8_nothrow(const std::string& text) {
  try {
    return multibyte_to_utf8(text);
  } catch (const std::exception&) {
    return text;
  }
}

std::uint32_t multibyte_crc32(const std::wstring& text) {
  const std::string bytes = unicode_to_multibyte(text);
  return static_cast<std::uint32_t>(crc32(bytes));
}

std::wstring multibyte_crc32_text(const std::wstring& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::uint32_t value = multibyte_crc32(text);
  std::string hex;
  // A do-while loop, so a CRC of 0 still gives "0"; 0x1a2b gives "1a2b".
  do {
    hex.insert(hex.begin(), kDigits[value & 0xFU]);
    value >>= 4;
  } while (value != 0);
  return multibyte_to_unicode(hex);
}

}  // namespace util
