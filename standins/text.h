#pragma once

// Text the stand-ins read and write: lines, words, numbers and key=value settings.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace standin {

std::vector<std::string> SplitLines(const std::string& text);
std::vector<std::string> SplitWords(const std::string& text);
std::string Trim(const std::string& text);
bool StartsWith(const std::string& text, const std::string& prefix);
bool EndsWith(const std::string& text, const std::string& suffix);
// Whether `text` is 1 to `maxDigits` decimal digits and nothing else: a number that std::stol
// (maxDigits up to 18) or std::stoull (up to 19) converts without failing.
bool IsDecimal(const std::string& text, size_t maxDigits);
// A number in `base` (8, 10 or 16) written in digits alone, as package files write their counts,
// sizes and cpio fields; throws Failure (status 1) naming `what` for anything else or a number beyond
// 2^48.
unsigned long long ParseNumber(const std::string& text, int base, const std::string& what);

// key=value text in file order; blank lines and '#' comments skipped, the last value of a key wins
// on lookup. Values may be quoted with '"' as pkginfo files allow.
using KeyValues = std::vector<std::pair<std::string, std::string>>;
KeyValues ParseKeyValues(const std::string& text);
bool HasKey(const KeyValues& values, const std::string& key);
std::string Lookup(const KeyValues& values, const std::string& key, const std::string& fallback = "");
void SetValue(KeyValues& values, const std::string& key, const std::string& value);

}  // namespace standin
