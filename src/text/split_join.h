#pragma once

#include <string>
#include <vector>

// Cutting texts into tokens and putting lists of texts back together. Every split that takes an
// output vector appends to it (tokens already there stay in front); only split_chunks clears it.
namespace util {

// Tokens between any of the delimiter characters. An empty text gives no token at all; a delimiter
// that ends the text gives no empty token after it, even when empty tokens are kept.
void split(const std::string& text, const std::string& delimiters, std::vector<std::string>& out,
           bool keep_empty);
void split(const std::string& text, const std::string& delimiters, std::vector<std::string>& out);
// One delimiter character; the NUL character delimits nothing, so the text is one token.
void split(const std::string& text, char delimiter, std::vector<std::string>& out, bool keep_empty);
void split(const std::string& text, char delimiter, std::vector<std::string>& out);

// Pieces between occurrences of the separator text, matched without regard to case. A separator at
// the end gives a final empty piece and an empty text gives one empty piece. An empty separator
// throws exc::runtime_exc_t.
void split_by_separator(const std::string& text, const std::string& separator, std::vector<std::string>& out);
void split_by_separator(const std::wstring& text, const std::wstring& separator,
                        std::vector<std::wstring>& out);

// True with the two sides of the first case-insensitive occurrence of the separator; false, with
// the outputs untouched, when it does not occur.
bool split_at_first(const std::wstring& text, const std::wstring& separator, std::wstring& before,
                    std::wstring& after);

// Finds the first character of the text that is one of the separator's characters: head receives
// what precedes it and the text keeps only what follows it (that one character is dropped, whatever
// the separator's length). False, with nothing changed, when there is none.
bool cut_at_first_of(std::string& text, const std::string& separator, std::string& head);
bool cut_at_first_of(std::wstring& text, const std::wstring& separator, std::wstring& head);

// Non-empty tokens between occurrences of the whole separator, with leading and trailing separator
// and trim characters removed. An empty separator leaves the text in one piece.
std::vector<std::string> split_trimmed(const std::string& text, const std::string& separator,
                                       const std::string& trim_chars);

// Clears out, then cuts the text into pieces of length characters, the last one shorter when the
// text's length is not a multiple of it. A length of 0 throws exc::runtime_exc_t.
void split_chunks(const std::wstring& text, std::size_t length, std::vector<std::wstring>& out);

std::string join(const std::vector<std::string>& items, const std::string& separator);
std::wstring join(const std::vector<std::wstring>& items, const std::wstring& separator);
std::string join_stream(const std::string& separator, const std::vector<std::string>& items);
std::wstring join_stream(const std::wstring& separator, const std::vector<std::wstring>& items);

// The texts separated by ", ", each within "{" and "}" when braces is set.
std::string join_list(const std::vector<std::string>& items, bool braces);

}  // namespace util
