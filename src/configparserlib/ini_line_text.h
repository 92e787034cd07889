#pragma once

#include <string>

namespace configparserlib {

// Every text of an INI file stands on one line, so a line feed, carriage return or NUL in a group,
// key or value would start a line of its own, which the reader takes as a section or key.

// "a line feed", "a carriage return" or "a NUL character" for the first such character of the text,
// or "" when it has none.
std::string ForbiddenLineCharacter(const std::string& text);

// The text with those characters written as "\n", "\r" and "\0", fit for a one-line message.
std::string VisibleLineText(const std::string& text);

}  // namespace configparserlib
