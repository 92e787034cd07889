// Strict UTF-8 decoding into wide text (one code point per wchar_t) and the conversions to and from
// UTF-16 code units.
#pragma once

#include <string>
#include <string_view>

#include <boost/shared_ptr.hpp>

#include "base/byte_array.h"

namespace util {

// How many characters `text` holds when every sequence has the shape utf8_to_unicode accepts (a lead
// byte with its continuation bytes, none cut by the end), else std::string::npos.
std::size_t utf8_character_count(std::string_view text);

// Validates the shape of every sequence (lead byte, continuation bytes, no sequence cut by the end)
// and throws exc::runtime_exc_t naming the whole source otherwise. Only the shape is tested: overlong
// forms, encoded surrogates and values up to 0x1FFFFF decode arithmetically.
std::wstring utf8_to_unicode(const std::string& text);

// On failure: L"UTF8 -> UTF16 failed. Raw: " followed by two characters per source byte, '0' plus
// the high nibble then '0' plus the low nibble (10 to 15 come out as ':' to '?').
std::wstring utf8_to_unicode_nothrow(const std::string& text);

// UTF-16 through the UTF-8 library: its exceptions (utf8::invalid_code_point, utf8::invalid_utf8,
// utf8::invalid_utf16, utf8::not_enough_room) reach the caller unchanged.
std::u16string unicode_to_utf16(const std::wstring& text);
std::wstring utf16_to_unicode(const std::u16string& text);

// Here the wide side holds UTF-16 code units, one per element; an element above 0xFFFF is taken by
// its low 16 bits.
std::string wstring_to_utf8(const std::wstring& utf16_units);
std::wstring utf8_to_wstring(const std::string& text);

// The wide elements as raw bytes, four per element in host byte order; empty text gives an empty
// array.
boost::shared_ptr<cnt::array_t<char>> wstring_to_byte_array(const std::wstring& text);

}  // namespace util
