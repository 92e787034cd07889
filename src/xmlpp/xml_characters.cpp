#include "xmlpp/xml_characters.h"

#include <utf8.h>

namespace xmlpp {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

bool IsForbiddenControl(unsigned char byte) {
  return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// Appends valid UTF-8, replacing the characters XML forbids. Within valid UTF-8 a control is always a
// character of its own and 0xEF always leads a sequence, so bytes can be looked at one by one.
void AppendValid(std::string& out, std::string::const_iterator begin, std::string::const_iterator end) {
  for (std::string::const_iterator pos = begin; pos != end;) {
    const unsigned char byte = static_cast<unsigned char>(*pos);
    if (IsForbiddenControl(byte)) {
      out += kReplacement;
      ++pos;
    } else if (byte == 0xEF && end - pos >= 3 && static_cast<unsigned char>(pos[1]) == 0xBF &&
               (static_cast<unsigned char>(pos[2]) & 0xFE) == 0xBE) {
      // U+FFFE or U+FFFF
      out += kReplacement;
      pos += 3;
    } else {
      out += *pos;
      ++pos;
    }
  }
}

}  // namespace

std::string ToXmlCharacters(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::string::const_iterator pos = text.begin();
  for (;;) {
    // The UTF-8 library refuses overlong forms, surrogates and values above U+10FFFF as well.
    const std::string::const_iterator invalid = utf8::find_invalid(pos, text.end());
    AppendValid(out, pos, invalid);
    if (invalid == text.end()) return out;
    out += kReplacement;
    pos = invalid + 1;
  }
}

}  // namespace xmlpp
