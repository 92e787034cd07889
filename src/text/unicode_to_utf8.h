#pragma once

#include <string>

namespace util {

// Wide text (one code point per 32-bit wchar_t) to UTF-8. Nothing is validated, so the conversion
// never fails on odd values: surrogates are written as three bytes like any value up to 0xFFFF,
// values above 0x10FFFF as four bytes from their low 21 bits, and NUL as the byte 0.
std::string unicode_to_utf8(const std::wstring& text);

// The same, or empty text when anything is thrown.
std::string unicode_to_utf8_nothrow(const std::wstring& text) noexcept;

// True for the bytes 0x00 to 0x7F.
bool is_ascii(char c);

// Makes the C library's locale (all categories) follow the environment's locale variables. Returns
// the new locale's name, or null when it cannot be set. Changes process-wide state: call it while no
// other thread uses locale-dependent C library functions.
const char* set_locale_from_environment();

}  // namespace util
