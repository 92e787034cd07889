/*
 * Text helpers for logging a child's start. They mask password arguments, quote each word for a
 * POSIX shell, and join the path and arguments into one line.
 */
#include "posix/command_line_text.h"

#include <cstring>

namespace posix {

namespace {

const char kPasswordOption[] = "--password";
const char kPasswordPrefix[] = "--password=";
const char kMasked[] = "***";

// Characters a POSIX shell takes literally in a word.
const char kPlainCharacters[] = "%+,-./0123456789:=@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

}  // namespace

std::vector<std::string> MaskPasswordArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> masked(arguments);
  for (size_t i = 0; i < arguments.size(); ++i) {
    // The previous argument is read from the input, not from the masked copy, so a masked
    // "--password" still masks the one after it.
    if (i > 0 && arguments[i - 1] == kPasswordOption) {
      masked[i] = kMasked;
    } else if (arguments[i].compare(0, sizeof(kPasswordPrefix) - 1, kPasswordPrefix) == 0) {
      masked[i] = std::string(kPasswordPrefix) + kMasked;
    }
  }
  return masked;
}

std::string ShellQuote(const std::string& text) {
  // An empty text has no character outside the set, so it is returned empty and unquoted.
  if (text.find_first_not_of(kPlainCharacters) == std::string::npos) return text;
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Closes the quote, adds an apostrophe inside double quotes and reopens it: it's becomes
      // 'it'"'"'s'.
      quoted += "'\"'\"'";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string FormatCommandLine(const std::string& path, const std::vector<std::string>& arguments) {
  std::string line = ShellQuote(path);
  for (const std::string& argument : arguments) {
    line += ' ';
    line += ShellQuote(argument);
  }
  return line;
}

}  // namespace posix
