#pragma once

#include <ostream>
#include <string>

#include "text/basic_string.h"

// Narrow string holding UTF-8.
class CUtf8String : public CBasicString<char> {
 public:
  using CBasicString<char>::CBasicString;

  CUtf8String() = default;
};

// The bytes as they are, whatever the stream's width or fill.
inline std::ostream& operator<<(std::ostream& out, const CUtf8String& text) {
  return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
