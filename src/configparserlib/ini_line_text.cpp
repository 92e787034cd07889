#include "configparserlib/ini_line_text.h"

namespace configparserlib {

std::string ForbiddenLineCharacter(const std::string& text) {
  for (const char character : text) {
    if (character == '\n') return "a line feed";
    if (character == '\r') return "a carriage return";
    if (character == '\0') return "a NUL character";
  }
  return "";
}

std::string VisibleLineText(const std::string& text) {
  std::string visible;
  for (const char character : text) {
    if (character == '\n') {
      visible += "\\n";
    } else if (character == '\r') {
      visible += "\\r";
    } else if (character == '\0') {
      visible += "\\0";
    } else {
      visible += character;
    }
  }
  return visible;
}

}  // namespace configparserlib
