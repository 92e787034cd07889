/*
 * Provides the small text routines the programs share: splitting, trimming, prefix and suffix
 * tests, strict number parsing, and ordered key=value lists. Those lists keep duplicate keys in
 * file order. Lookup searches from the end, so the last value of a key wins, while SetValue
 * overwrites the first match or appends.
 */
#include "text.h"

#include <sstream>

#include "failure.h"

namespace standin {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  // A trailing newline adds no empty last line: "a\nb\n" gives {"a","b"}, while "a\n\nb" keeps the
  // empty middle line, and empty text gives no lines at all.
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool IsDecimal(const std::string& text, size_t maxDigits) {
  return !text.empty() && text.size() <= maxDigits &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  // This is reached only when some non-blank character exists, so find_last_not_of also succeeds
  // and the length is at least 1.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

unsigned long long ParseNumber(const std::string& text, int base, const std::string& what) {
  if (text.empty()) throw Failure(1, "invalid " + what + " \"" + text + "\"");
  unsigned long long value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      throw Failure(1, "invalid " + what + " \"" + text + "\"");
    // Rejects digits too large for the base, such as '8' in base 8. Letters count as digits only
    // in base 16, so 'a' in base 10 fails the branch above.
    if (digit >= base) throw Failure(1, "invalid " + what + " \"" + text + "\"");
    value = value * base + digit;
    // Checked after each digit, so the value is at most 2^48 before each multiply. One more step
    // in base 16 stays far below unsigned long long overflow.
    if (value > (1ULL << 48)) throw Failure(1, what + " out of range: " + text);
  }
  return value;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

KeyValues ParseKeyValues(const std::string& text) {
  KeyValues values;
  for (const auto& raw : SplitLines(text)) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    auto equals = line.find('=');
    // A line with no '=' is dropped silently, and so is one that starts with '=', which has an
    // empty key; for example "=x" is skipped.
    if (equals == std::string::npos || equals == 0) continue;
    std::string value = line.substr(equals + 1);
    // Only one pair of surrounding quotes is stripped, and the value itself is not trimmed: "k= v"
    // keeps the blank before v.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    values.emplace_back(Trim(line.substr(0, equals)), value);
  }
  return values;
}

bool HasKey(const KeyValues& values, const std::string& key) {
  for (const auto& entry : values)
    if (entry.first == key) return true;
  return false;
}

std::string Lookup(const KeyValues& values, const std::string& key, const std::string& fallback) {
  for (auto it = values.rbegin(); it != values.rend(); ++it)
    if (it->first == key) return it->second;
  return fallback;
}

void SetValue(KeyValues& values, const std::string& key, const std::string& value) {
  for (auto& entry : values)
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  values.emplace_back(key, value);
}

}  // namespace standin
