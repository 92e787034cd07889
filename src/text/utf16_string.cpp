/*
 * Counts characters by walking the units, taking any unit in 0xD800 to 0xDFFF as the first of a
 * two-unit pair. Converts to and from UTF-8 through the util helpers.
 */
#include "text/utf16_string.h"

#include "text/utf8_decoding.h"

size_t CUtf16String::GetCharCount() const {
  size_t count = 0;
  for (size_t position = 0; position < size(); ++count) {
    const wchar_t unit = (*this)[position];
    position += (unit >= 0xD800 && unit <= 0xDFFF) ? 2 : 1;
  }
  return count;
}

CUtf16String CUtf16String::FromUtf8(const std::string& text) {
  return CUtf16String(util::utf8_to_wstring(text));
}

std::string CUtf16String::ToUtf8() const { return util::wstring_to_utf8(*this); }
