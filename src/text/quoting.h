// Narrow text helpers beside the string classes: fixed-size chunks, splitting command-line-like
// text at blanks while honouring quotes, replacing, case-insensitive prefixes and suffixes, joining
// wide texts through the locale's multibyte form, and numbers written as ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace util {

// Clears out, then the pieces of `length` bytes from the start and the shorter remainder; an empty
// text gives nothing. A length of 0 throws exc::runtime_exc_t.
void split_chunks(const std::string& text, std::size_t length, std::vector<std::string>& out);

// Tokens at spaces (a tab is an ordinary character); a part within '"' or '\'' keeps its blanks and
// its quote characters and does not end the token: a"b c"d is one token. An unclosed quote throws
// exc::runtime_exc_t "Inconsistent argument string". No escape character exists.
std::vector<std::string> split_arguments(const std::string& text);

// Tokens at spaces and tabs, appended to out, quote characters removed; a quote of one kind inside a
// part quoted with the other kind is a literal (kept only when the token is not empty) and must be
// closed again before the outer part closes. An unclosed quote throws exc::runtime_exc_t "Failed to
// separate string [<text>]. Invalid quote order" after the tokens found so far were appended.
void separate_quoted(const std::string& text, std::vector<std::string>& out);

// Every non-overlapping occurrence of search, case-sensitive, left to right; an empty search text
// gives the text unchanged.
std::string replace_all(const std::string& text, const std::string& search, const std::string& replacement);

// The two sides of the first case-insensitive occurrence of the separator; false, with both outputs
// untouched, when it does not occur.
bool split_at_first(const std::string& text, const std::string& separator, std::string& before,
                    std::string& after);

// The text without the prefix (suffix) when it starts (ends) with it regardless of case; otherwise
// a copy.
std::string iremove_prefix(const std::string& text, const std::string& prefix);
std::string iremove_suffix(const std::string& text, const std::string& suffix);
bool has_prefix_nocase(const std::string& text, const std::string& prefix);

// Each wide text in the locale's multibyte form, "{" and "}" around each when braces is set, ", "
// between them. A conversion failure propagates.
std::string join_multibyte(const std::vector<std::wstring>& items, bool braces);

// Sorted numbers with consecutive runs written as "first-last": 5, 1, 2, 3, 9 gives "1-3, 5, 9".
// Duplicates are written as separate entries.
std::string ranges_to_string(const std::vector<std::uint64_t>& numbers);

}  // namespace util
