#pragma once

#include <string>
#include <unordered_map>

// Shell-style key=value text, such as an operating-system release file: one pair per line, "#"
// comments, quoted values. Keys are exact (case-sensitive, an empty key is allowed); the last
// occurrence of a key decides its value.
namespace configparserlib {

// With `verbose`, each pair read is logged as an info line on "configparser". Lines without "=", and
// lines whose "#" stands before the "=", are skipped silently. A key holding "passw" in any letter
// case has its values logged as "***", here and in the warning on a repeated key.
std::unordered_map<std::string, std::string> ParseKeyValueText(const std::string& text, bool verbose);

// Reads the whole file at `path` (links followed), then parses it as ParseKeyValueText does. A missing
// file throws "Configuration file "<path>" does not exist."; every failure carries "Failed to read
// configuration from file: <path>." as a trace entry.
std::unordered_map<std::string, std::string> ParseKeyValueFile(const std::string& path, bool verbose);

// The same, but a failure is logged as a warning on "configparser" and gives an empty map.
std::unordered_map<std::string, std::string> ParseKeyValueTextNoThrow(const std::string& text, bool verbose);
std::unordered_map<std::string, std::string> ParseKeyValueFileNoThrow(const std::string& path, bool verbose);

// A value as a log line may show it: "***" when the key's name holds "passw" in any letter case (such
// keys carry secrets), else the value with everything from its first "://" to its last "@" shown as
// "***": the user information of a URL ("user:pa/ss" of "http://user:pa/ss@proxy:3128"), whatever
// characters the password holds unencoded.
std::string LoggableValue(const std::string& key, const std::string& value);

}  // namespace configparserlib
