#pragma once

#include <cstddef>
#include <string>

#include "text/basic_string.h"

// UTF-16 code units (0 to 0xFFFF) in wide storage; a character outside the Basic Multilingual Plane
// takes two units.
class CUtf16String : public CBasicString<wchar_t> {
 public:
  using CBasicString<wchar_t>::CBasicString;

  CUtf16String() = default;

  // Any unit in 0xD800..0xDFFF counts one character together with the unit after it, lead or trail
  // alike; a lone surrogate at the very end counts once.
  size_t GetCharCount() const;

  // Through util::utf8_to_wstring and util::wstring_to_utf8.
  static CUtf16String FromUtf8(const std::string& text);
  std::string ToUtf8() const;
};
