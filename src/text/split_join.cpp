/*
 * Splits texts into vectors of tokens in several ways and joins vectors back into one text, for
 * narrow and, where offered, wide strings. Templates in the anonymous namespace hold the shared
 * logic, and each public overload forwards to them for its string type. split_by_separator and
 * split_at_first match case-insensitively through util::ifind; split, cut_at_first_of and
 * split_trimmed match exactly. An empty separator or a chunk length of 0 raises exc::runtime_exc_t
 * carrying the text.
 */
#include "text/split_join.h"

#include <sstream>

#include "exc/runtime_exc.h"
#include "text/string_helpers.h"

namespace util {

namespace {

// Finds the separator in what remains, appends the piece before it, then erases through the
// separator. The final remainder is always appended, so one more piece than matches is added.
// Example: "aXbxc" with "x" gives "a", "b", "c", because ifind ignores case.
template <typename String>
void split_by_separator_impl(const String& text, const String& separator, std::vector<String>& out) {
  if (separator.empty()) {
    // Every step would yield an empty piece and keep the rest unchanged: the split never ends.
    throw exc::runtime_exc_t("util::split_by_separator: Failed to split text [%1]: the separator is empty.",
                             text);
  }
  String rest = text;
  for (;;) {
    const std::size_t p = util::ifind(rest, separator);
    if (p == String::npos) {
      out.push_back(rest);
      return;
    }
    out.push_back(rest.substr(0, p));
    rest.erase(0, p + separator.size());
  }
}

template <typename String>
bool cut_at_first_of_impl(String& text, const String& separator, String& head) {
  const std::size_t p = text.find_first_of(separator);
  if (p == String::npos) return false;
  head = text.substr(0, p);
  text.erase(0, p + 1);
  return true;
}

// The separator goes only between items, so no items give an empty text and one item comes back
// unchanged.
template <typename String>
String join_impl(const std::vector<String>& items, const String& separator) {
  String result;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) result += separator;
    result += items[i];
  }
  return result;
}

template <typename String>
String join_stream_impl(const String& separator, const std::vector<String>& items) {
  std::basic_ostringstream<typename String::value_type> stream;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) stream << separator;
    stream << items[i];
  }
  return stream.str();
}

}  // namespace

// Scans from start to the next delimiter and takes the text between as a token. Example with ','
// and keep_empty: "a,,b," gives "a", "", "b"; without keep_empty it gives "a", "b". An empty
// delimiter set finds nothing, so the whole text becomes one token.
void split(const std::string& text, const std::string& delimiters, std::vector<std::string>& out,
           bool keep_empty) {
  if (text.empty()) return;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = text.find_first_of(delimiters, start);
    const std::string token = text.substr(start, p == std::string::npos ? std::string::npos : p - start);
    if (!token.empty() || keep_empty) out.push_back(token);
    if (p == std::string::npos) return;
    start = p + 1;
    // Returning here, after a delimiter that is the last character, is what leaves out the empty
    // token at the end.
    if (start >= text.size()) return;
  }
}

void split(const std::string& text, const std::string& delimiters, std::vector<std::string>& out) {
  split(text, delimiters, out, true);
}

void split(const std::string& text, char delimiter, std::vector<std::string>& out, bool keep_empty) {
  const std::string delimiters = delimiter == '\0' ? std::string() : std::string(1, delimiter);
  split(text, delimiters, out, keep_empty);
}

void split(const std::string& text, char delimiter, std::vector<std::string>& out) {
  split(text, delimiter, out, true);
}

void split_by_separator(const std::string& text, const std::string& separator,
                        std::vector<std::string>& out) {
  split_by_separator_impl(text, separator, out);
}

void split_by_separator(const std::wstring& text, const std::wstring& separator,
                        std::vector<std::wstring>& out) {
  split_by_separator_impl(text, separator, out);
}

bool split_at_first(const std::wstring& text, const std::wstring& separator, std::wstring& before,
                    std::wstring& after) {
  const std::size_t p = util::ifind(text, separator);
  if (p == std::wstring::npos) return false;
  before = text.substr(0, p);
  after = text.substr(p + separator.size());
  return true;
}

bool cut_at_first_of(std::string& text, const std::string& separator, std::string& head) {
  return cut_at_first_of_impl(text, separator, head);
}

bool cut_at_first_of(std::wstring& text, const std::wstring& separator, std::wstring& head) {
  return cut_at_first_of_impl(text, separator, head);
}

// Skips trim and separator characters to reach each token's start, cuts at the next whole
// separator, then strips the same characters from the token's end. Example: " a ; b ;" with ";"
// and " " gives "a" and "b". Separator characters count as trim characters too, so with separator
// "ab" a token ending in "b" loses it.
std::vector<std::string> split_trimmed(const std::string& text, const std::string& separator,
                                       const std::string& trim_chars) {
  std::vector<std::string> result;
  const std::string all = trim_chars + separator;
  std::size_t s = text.find_first_not_of(all);
  while (s != std::string::npos) {
    // An empty separator would be found at s again and again; it splits nothing instead.
    const std::size_t e = separator.empty() ? std::string::npos : text.find(separator, s);
    std::string token = text.substr(s, e == std::string::npos ? std::string::npos : e - s);
    // The token starts at a character outside the set, so find_last_not_of never returns npos here
    // and the token never becomes empty.
    token.erase(token.find_last_not_of(all) + 1);
    result.push_back(token);
    if (e == std::string::npos) break;
    s = text.find_first_not_of(all, e + separator.size());
  }
  return result;
}

void split_chunks(const std::wstring& text, std::size_t length, std::vector<std::wstring>& out) {
  if (length == 0) {
    throw exc::runtime_exc_t(
        "util::split_chunks: Failed to split text [%1] into chunks: the chunk length is 0.", text);
  }
  out.clear();
  // Example: length 3 on "abcdefg" gives "abc", "def", "g"; an empty text leaves out empty.
  for (std::size_t pos = 0; pos < text.size(); pos += length) out.push_back(text.substr(pos, length));
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
  return join_impl(items, separator);
}

std::wstring join(const std::vector<std::wstring>& items, const std::wstring& separator) {
  return join_impl(items, separator);
}

std::string join_stream(const std::string& separator, const std::vector<std::string>& items) {
  return join_stream_impl(separator, items);
}

std::wstring join_stream(const std::wstring& separator, const std::vector<std::wstring>& items) {
  return join_stream_impl(separator, items);
}

// Example: {"a", "b"} with braces gives "{a}, {b}".
std::string join_list(const std::vector<std::string>& items, bool braces) {
  std::string result;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) result += ", ";
    if (braces) {
      result += "{";
      result += items[i];
      result += "}";
    } else {
      result += items[i];
    }
  }
  return result;
}

}  // namespace util
