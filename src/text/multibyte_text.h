// Conversions between wide text and the narrow multibyte encoding of the process's current C locale
// (LC_CTYPE), the encoding the C library, the system's messages and child processes speak.
#pragma once

#include <cstdint>
#include <string>

namespace util {

// Both directions go through the C library, which reads its source up to the first NUL character.
// Failures throw exc::runtime_exc_t; no partial result survives.
std::string unicode_to_multibyte(const std::wstring& text);
std::wstring multibyte_to_unicode(const std::string& text);

// The locale's multibyte text turned into UTF-8 (through the wide form).
std::string multibyte_to_utf8(const std::string& text);

// The _nothrow twins catch every std::exception of their throwing twin and return a fixed
// replacement instead.
std::string unicode_to_multibyte_nothrow(const std::wstring& text);  // "UNICODE->ANSI failed"
std::wstring multibyte_to_unicode_nothrow(const std::string& text);  // L"ANSI -> UNICODE failed."
std::string multibyte_to_utf8_nothrow(const std::string& text);      // the source unchanged

// CRC-32 of the multibyte form of the text (0 when that form is empty), and that value as wide
// lower-case hex without leading zeros.
std::uint32_t multibyte_crc32(const std::wstring& text);
std::wstring multibyte_crc32_text(const std::wstring& text);

}  // namespace util
