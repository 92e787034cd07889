#pragma once

#include <cstddef>
#include <string>

// Comparison, search, trimming and small edits of narrow (UTF-8 or plain bytes) and wide text.
// Case-insensitive operations fold each character to upper case through the ctype facet of a copy of
// the process-wide default std::locale, taken at each call; in the "C" locale only ASCII letters fold.
// Characters compare as the character type holds them, signed: bytes 0x80 to 0xFF order before ASCII.
namespace util {

// -1, 0 or 1 after case folding; a text that is a prefix of the other orders first.
int icompare(const std::string& a, const std::string& b);
int icompare(const std::wstring& a, const std::wstring& b);

bool iequals(const std::string& a, const std::string& b);
bool iequals(const std::wstring& a, const std::wstring& b);

// An empty prefix or suffix matches every text.
bool istarts_with(const std::string& text, const std::string& prefix);
bool istarts_with(const std::wstring& text, const std::wstring& prefix);
bool iends_with(const std::string& text, const std::string& suffix);
bool iends_with(const std::wstring& text, const std::wstring& suffix);

// The text without the prefix (suffix) when it starts (ends) with it case-insensitively, else a copy.
std::wstring iremove_prefix(const std::wstring& text, const std::wstring& prefix);
std::wstring iremove_suffix(const std::wstring& text, const std::wstring& suffix);

// First position of `pattern` in `text` after case folding, or npos. No match spans a NUL character
// of the text. The second form resumes a search: its first candidate is `after` + 1, not `after`.
std::size_t ifind(const std::string& text, const std::string& pattern);
std::size_t ifind(const std::string& text, const std::string& pattern, std::size_t after);
std::size_t ifind(const std::wstring& text, const std::wstring& pattern);
std::size_t ifind(const std::wstring& text, const std::wstring& pattern, std::size_t after);

// Case-sensitive; an empty pattern is always contained.
bool contains(const std::string& text, const std::string& pattern);
bool contains(const std::wstring& text, const std::wstring& pattern);

std::size_t count_char(const std::string& text, char c);
std::size_t count_char(const std::wstring& text, wchar_t c);

// Byte by byte through the C library's tolower/toupper of the current C locale (narrow), or
// towlower/towupper (wide).
std::string to_lower(const std::string& text);
std::string to_upper(const std::string& text);
std::wstring to_lower(const std::wstring& text);
std::wstring to_upper(const std::wstring& text);

// Remove the characters that belong to `set` (order and repetition in it do not matter) from the
// start, the end, or both ends; an empty set gives a copy.
std::string trim_left(const std::string& text, const std::string& set);
std::string trim_right(const std::string& text, const std::string& set);
std::string trim(const std::string& text, const std::string& set);
std::wstring trim_left(const std::wstring& text, const std::wstring& set);
std::wstring trim_right(const std::wstring& text, const std::wstring& set);
std::wstring trim(const std::wstring& text, const std::wstring& set);

std::string remove_char(const std::string& text, char c);
std::string remove_chars(const std::string& text, const std::string& set);

// Every non-overlapping occurrence of `search`, scanning left to right, replaced; an empty `search`
// gives a copy.
std::wstring replace_all(const std::wstring& text, const std::wstring& search,
                         const std::wstring& replacement);

// A copy of the NUL-terminated text, or "<null>" for a null pointer.
std::string safe_string(const char* text);

// Carriage return and line feed.
std::string line_break();

}  // namespace util
