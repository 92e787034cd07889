#pragma once

#include <string>
#include <unordered_map>

// Shell-style key=value text, such as an operating-system release file: one pair per line, "#"
// comments, quoted values. Keys are exact (case-sensitive, an empty key is allowed); the last
// occurrence of a key decides its value.
namespace configparserlib {

// With `verbose`, each pair read is logged as an info line on "configparser". Lines without "=", and
// lines whose "#" stands before the "=", are skipped silently.
std::unordered_map<std::string, std::string> ParseKeyValueText(const std::string& text, bool verbose);

}  // namespace configparserlib
