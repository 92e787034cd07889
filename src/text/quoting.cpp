/*
 * Splits, searches and joins narrow text with small free functions that share no state. The two
 * tokenizers each walk the text once with a quote state: split_arguments keeps quotes in its
 * tokens, and separate_quoted strips them. The case-insensitive helpers build on ifind,
 * istarts_with and similar functions from the included headers, and ranges_to_string works on a
 * sorted copy of its input.
 */
#include "text/quoting.h"

#include <algorithm>

#include "exc/runtime_exc.h"
#include "text/multibyte_text.h"
#include "text/number_text.h"
#include "text/string_helpers.h"

namespace util {

void split_chunks(const std::string& text, std::size_t length, std::vector<std::string>& out) {
  // The check comes before out.clear(), so a throwing call leaves out as it was.
  if (length == 0) {
    throw exc::runtime_exc_t(
        "util::split_chunks: Failed to split text [%1] into chunks: the chunk length is 0.", text);
  }
  out.clear();
  for (std::size_t pos = 0; pos < text.size(); pos += length) {
    out.push_back(text.substr(pos, length));
  }
}

std::vector<std::string> split_arguments(const std::string& text) {
  std::vector<std::string> tokens;
  std::string token;
  char quote = '\0';
  for (char c : text) {
    // Inside a quote every character is kept, the closing quote included, and only the same quote
    // character closes it: 'a"b' is one token.
    if (quote != '\0') {
      token.push_back(c);
      if (c == quote) {
        quote = '\0';
      }
    } else if (c == ' ') {
      // Only non-empty tokens are pushed, so runs of spaces give no empty tokens; "" on its own is
      // a token of two quote characters.
      if (!token.empty()) {
        tokens.push_back(token);
        token.clear();
      }
    } else {
      if (c == '"' || c == '\'') {
        quote = c;
      }
      token.push_back(c);
    }
  }
  if (quote != '\0') {
    throw exc::runtime_exc_t("Inconsistent argument string");
  }
  if (!token.empty()) {
    tokens.push_back(token);
  }
  return tokens;
}

void separate_quoted(const std::string& text, std::vector<std::string>& out) {
  bool in_single = false;
  bool in_double = false;
  std::string token;
  for (char c : text) {
    if (!in_single && !in_double) {
      if (c == ' ' || c == '\t') {
        if (!token.empty()) {
          out.push_back(token);
          token.clear();
        }
      } else if (c == '\'') {
        in_single = true;
      } else if (c == '"') {
        in_double = true;
      } else {
        token.push_back(c);
      }
      continue;
    }
    // Inside a quoted part, a quote character toggles its own kind and is written only while the
    // other kind is open. In "a 'b' c" the single quotes are kept and the double ones dropped.
    if (c == '\'' || c == '"') {
      bool& own = c == '\'' ? in_single : in_double;
      const bool other = c == '\'' ? in_double : in_single;
      own = !own;
      if (other && !token.empty()) {
        token.push_back(c);
      }
      continue;
    }
    token.push_back(c);
  }
  // A quoted empty part such as "" leaves the token empty, so it adds nothing.
  if (!token.empty()) {
    out.push_back(token);
  }
  if (in_single || in_double) {
    throw exc::runtime_exc_t("Failed to separate string [%1]. Invalid quote order", text);
  }
}

std::string replace_all(const std::string& text, const std::string& search, const std::string& replacement) {
  if (search.empty() || text.empty()) {
    return text;
  }
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t found = text.find(search, pos);
    if (found == std::string::npos) {
      out.append(text, pos, std::string::npos);
      break;
    }
    out.append(text, pos, found - pos);
    out += replacement;
    // Searching resumes after the match, so matches never overlap: in "aaa", replacing "aa" by "b"
    // gives "ba".
    pos = found + search.size();
  }
  return out;
}

bool split_at_first(const std::string& text, const std::string& separator, std::string& before,
                    std::string& after) {
  const std::size_t found = ifind(text, separator);
  if (found == std::string::npos) {
    return false;
  }
  before = text.substr(0, found);
  after = text.substr(found + separator.size());
  return true;
}

std::string iremove_prefix(const std::string& text, const std::string& prefix) {
  return istarts_with(text, prefix) ? text.substr(prefix.size()) : text;
}

std::string iremove_suffix(const std::string& text, const std::string& suffix) {
  return iends_with(text, suffix) ? text.substr(0, text.size() - suffix.size()) : text;
}

bool has_prefix_nocase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  return icompare(text.substr(0, prefix.size()), prefix) == 0;
}

std::string join_multibyte(const std::vector<std::wstring>& items, bool braces) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) {
      out += ", ";
    }
    if (braces) {
      out += '{';
    }
    out += unicode_to_multibyte(items[i]);
    if (braces) {
      out += '}';
    }
  }
  return out;
}

std::string ranges_to_string(const std::vector<std::uint64_t>& numbers) {
  if (numbers.empty()) {
    return std::string();
  }
  std::vector<std::uint64_t> sorted(numbers);
  std::sort(sorted.begin(), sorted.end());
  std::string out = to_string(static_cast<unsigned long>(sorted.front()));
  std::uint64_t run_start = sorted.front();
  std::uint64_t previous = sorted.front();
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const std::uint64_t current = sorted[i];
    // A gap closes the open run, which is written as "-last" only when it spans more than one
    // number. Equal neighbours also count as a gap, so 2, 2 gives "2, 2".
    if (current != previous + 1) {
      if (previous != run_start) {
        out += "-" + to_string(static_cast<unsigned long>(previous));
      }
      out += ", " + to_string(static_cast<unsigned long>(current));
      run_start = current;
    }
    previous = current;
  }
  // The last run is closed after the loop in the same way: 1, 2, 3 gives "1-3".
  if (previous != run_start) {
    out += "-" + to_string(static_cast<unsigned long>(previous));
  }
  return out;
}

}  // namespace util
