/*
 * Compares and searches narrow and wide strings case-insensitively by folding each character
 * through the ctype toupper of the current global locale. Also provides trimming, case mapping,
 * character removal and replacement. One template per operation serves both character types, and
 * the exported overloads forward to it. Every case-insensitive helper folds through the same fold
 * functions, so icompare, ifind and the prefix tests agree on which characters are equal.
 */
#include "text/string_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cwctype>
#include <locale>

namespace util {

namespace {

// Folded characters as the signed values the comparison orders by.
int fold(const std::ctype<char>& facet, char c) { return static_cast<signed char>(facet.toupper(c)); }
// The wide counterpart of the signed narrow fold: the folded value widened to a signed 32-bit
// number.
std::int32_t fold(const std::ctype<wchar_t>& facet, wchar_t c) {
  return static_cast<std::int32_t>(facet.toupper(c));
}

// Compares folded characters up to the shorter length, and the first difference decides; otherwise
// the shorter text orders first. Example: "abc" against "ABD" folds to "ABC" against "ABD" and
// gives -1; "ab" against "ABC" also gives -1.
template <class Char>
int icompare_impl(const std::basic_string<Char>& a, const std::basic_string<Char>& b) {
  const std::locale locale;
  const auto& facet = std::use_facet<std::ctype<Char>>(locale);
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto fa = fold(facet, a[i]);
    const auto fb = fold(facet, b[i]);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Precondition: offset plus the part's length is at most the text's length; istarts_with_impl and
// iends_with_impl check the sizes before calling.
template <class Char>
bool iequal_at(const std::basic_string<Char>& text, std::size_t offset, const std::basic_string<Char>& part) {
  const std::locale locale;
  const auto& facet = std::use_facet<std::ctype<Char>>(locale);
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (fold(facet, text[offset + i]) != fold(facet, part[i])) return false;
  }
  return true;
}

template <class Char>
bool istarts_with_impl(const std::basic_string<Char>& text, const std::basic_string<Char>& prefix) {
  return text.size() >= prefix.size() && iequal_at(text, 0, prefix);
}

template <class Char>
bool iends_with_impl(const std::basic_string<Char>& text, const std::basic_string<Char>& suffix) {
  return text.size() >= suffix.size() && iequal_at(text, text.size() - suffix.size(), suffix);
}

// Tries each start from first up to the last one at which the whole pattern still fits, comparing
// folded characters. A NUL in the text ends the current attempt, so a pattern that contains NUL
// never matches. An empty pattern matches at first whenever first is within range: ifind of "" in
// "" returns 0.
template <class Char>
std::size_t ifind_from(const std::basic_string<Char>& text, const std::basic_string<Char>& pattern,
                       std::size_t first) {
  // Without this check, text.size() - pattern.size() would wrap around to a huge unsigned last.
  if (text.size() < pattern.size()) return std::basic_string<Char>::npos;
  const std::size_t last = text.size() - pattern.size();
  const std::locale locale;
  const auto& facet = std::use_facet<std::ctype<Char>>(locale);
  for (std::size_t i = first; i <= last; ++i) {
    std::size_t matched = 0;
    while (matched < pattern.size()) {
      const Char c = text[i + matched];
      if (c == Char() || fold(facet, c) != fold(facet, pattern[matched])) break;
      ++matched;
    }
    if (matched == pattern.size()) return i;
  }
  return std::basic_string<Char>::npos;
}

// Example with set " ": "  ab " gives "ab "; a text made only of set characters gives an empty
// text.
template <class Char>
std::basic_string<Char> trim_left_impl(const std::basic_string<Char>& text,
                                       const std::basic_string<Char>& set) {
  const std::size_t first = text.find_first_not_of(set);
  if (first == std::basic_string<Char>::npos) return std::basic_string<Char>();
  return text.substr(first);
}

template <class Char>
std::basic_string<Char> trim_right_impl(const std::basic_string<Char>& text,
                                        const std::basic_string<Char>& set) {
  const std::size_t last = text.find_last_not_of(set);
  if (last == std::basic_string<Char>::npos) return std::basic_string<Char>();
  return text.substr(0, last + 1);
}

}  // namespace

int icompare(const std::string& a, const std::string& b) { return icompare_impl(a, b); }
int icompare(const std::wstring& a, const std::wstring& b) { return icompare_impl(a, b); }

bool iequals(const std::string& a, const std::string& b) {
  // The size test only exits early; icompare alone would give the same answer.
  return a.size() == b.size() && icompare(a, b) == 0;
}
bool iequals(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && icompare(a, b) == 0;
}

bool istarts_with(const std::string& text, const std::string& prefix) {
  return istarts_with_impl(text, prefix);
}
bool istarts_with(const std::wstring& text, const std::wstring& prefix) {
  return istarts_with_impl(text, prefix);
}
bool iends_with(const std::string& text, const std::string& suffix) { return iends_with_impl(text, suffix); }
bool iends_with(const std::wstring& text, const std::wstring& suffix) {
  return iends_with_impl(text, suffix);
}

std::wstring iremove_prefix(const std::wstring& text, const std::wstring& prefix) {
  // istarts_with has already checked that the prefix fits, so substr starts within the text.
  return istarts_with(text, prefix) ? text.substr(prefix.size()) : text;
}

std::wstring iremove_suffix(const std::wstring& text, const std::wstring& suffix) {
  return iends_with(text, suffix) ? text.substr(0, text.size() - suffix.size()) : text;
}

std::size_t ifind(const std::string& text, const std::string& pattern) {
  return ifind_from(text, pattern, 0);
}
std::size_t ifind(const std::wstring& text, const std::wstring& pattern) {
  return ifind_from(text, pattern, 0);
}

// `after` == npos would wrap to a first candidate of 0 and restart a finished search loop.
std::size_t ifind(const std::string& text, const std::string& pattern, std::size_t after) {
  return after == std::string::npos ? std::string::npos : ifind_from(text, pattern, after + 1);
}
std::size_t ifind(const std::wstring& text, const std::wstring& pattern, std::size_t after) {
  return after == std::wstring::npos ? std::wstring::npos : ifind_from(text, pattern, after + 1);
}

bool contains(const std::string& text, const std::string& pattern) {
  return text.find(pattern) != std::string::npos;
}
bool contains(const std::wstring& text, const std::wstring& pattern) {
  return text.find(pattern) != std::wstring::npos;
}

std::size_t count_char(const std::string& text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}
std::size_t count_char(const std::wstring& text, wchar_t c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

std::string to_lower(const std::string& text) {
  std::string result(text);
  // std::tolower takes an int that must be representable as unsigned char or equal EOF, so each
  // byte is cast through unsigned char first.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string to_upper(const std::string& text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::wstring to_lower(const std::wstring& text) {
  std::wstring result(text);
  for (wchar_t& c : result) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return result;
}

std::wstring to_upper(const std::wstring& text) {
  std::wstring result(text);
  for (wchar_t& c : result) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return result;
}

std::string trim_left(const std::string& text, const std::string& set) { return trim_left_impl(text, set); }
std::string trim_right(const std::string& text, const std::string& set) { return trim_right_impl(text, set); }
std::string trim(const std::string& text, const std::string& set) {
  return trim_left_impl(trim_right_impl(text, set), set);
}
std::wstring trim_left(const std::wstring& text, const std::wstring& set) {
  return trim_left_impl(text, set);
}
std::wstring trim_right(const std::wstring& text, const std::wstring& set) {
  return trim_right_impl(text, set);
}
std::wstring trim(const std::wstring& text, const std::wstring& set) {
  return trim_left_impl(trim_right_impl(text, set), set);
}

std::string remove_char(const std::string& text, char c) {
  std::string result;
  result.reserve(text.size());
  for (char t : text) {
    if (t != c) result.push_back(t);
  }
  return result;
}

// Looks up each byte of the text in set; an empty set keeps every byte.
std::string remove_chars(const std::string& text, const std::string& set) {
  std::string result;
  result.reserve(text.size());
  for (char t : text) {
    if (set.find(t) == std::string::npos) result.push_back(t);
  }
  return result;
}

// Appends the text between matches, then the replacement, and resumes after each match, so
// inserted replacements are never rescanned. Example: "aaa" with "aa" replaced by "b" gives "ba".
std::wstring replace_all(const std::wstring& text, const std::wstring& search,
                         const std::wstring& replacement) {
  if (search.empty()) return text;
  std::wstring result;
  std::size_t position = 0;
  // When a match ends exactly at the text's end, the loop stops here without reaching the npos
  // branch and appends nothing more.
  while (position < text.size()) {
    const std::size_t found = text.find(search, position);
    if (found == std::wstring::npos) {
      result.append(text, position, std::wstring::npos);
      break;
    }
    result.append(text, position, found - position);
    result.append(replacement);
    position = found + search.size();
  }
  return result;
}

std::string safe_string(const char* text) {
  return text == nullptr ? std::string("<null>") : std::string(text);
}

std::string line_break() { return "\r\n"; }

}  // namespace util
