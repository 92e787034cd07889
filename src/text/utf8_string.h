#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "text/basic_string.h"

// Narrow string holding UTF-8.
class CUtf8String : public CBasicString<char> {
 public:
  using CBasicString<char>::CBasicString;

  CUtf8String() = default;

  // Characters of the UTF-8 text. A lead byte gives its sequence length; a stray continuation byte or
  // an invalid lead byte counts as one character, and a sequence cut off by the end counts once,
  // so malformed text is never read past its end.
  size_t GetCharCount() const;
};

// The bytes as they are, whatever the stream's width or fill.
inline std::ostream& operator<<(std::ostream& out, const CUtf8String& text) {
  return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
