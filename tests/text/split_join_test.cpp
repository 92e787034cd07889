/*
 * Tests the util splitting and joining helpers against tables of inputs and expected results.
 * util::split treats its delimiter string as a set of single characters and appends tokens to the
 * caller's vector. util::split_by_separator matches a whole separator without regard to case, and
 * util::split_at_first and util::cut_at_first_of split only once. split_trimmed, split_chunks and
 * the join family are checked the same way. Empty separators and a chunk length of zero must raise
 * exc::runtime_exc_t without touching the output.
 */
#include "text/split_join.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exc/runtime_exc.h"

namespace {

using strings = std::vector<std::string>;
using wstrings = std::vector<std::wstring>;

TEST(Split, DelimiterSetTable) {
  struct Case {
    std::string text;
    std::string delimiters;
    bool keep_empty;
    strings expected;
  };
  // Note the asymmetry: a leading delimiter gives an empty first token, but a trailing one adds no
  // empty token ("a," gives only "a"). A lone "," gives one empty token when empties are kept and
  // none otherwise. An empty delimiter set leaves the whole text as one token.
  const Case cases[] = {
      {"a,,b", ",", true, {"a", "", "b"}},
      {",a", ",", true, {"", "a"}},
      {"a,", ",", true, {"a"}},
      {",", ",", true, {""}},
      {"a,,b", ",", false, {"a", "b"}},
      {",", ",", false, {}},
      {"", ",", true, {}},
      {"abc", ",", true, {"abc"}},
      {"a;b,c", ",;", true, {"a", "b", "c"}},
      {"a,b", "", true, {"a,b"}},
  };
  for (const auto& c : cases) {
    strings out;
    util::split(c.text, c.delimiters, out, c.keep_empty);
    EXPECT_EQ(c.expected, out) << "[" << c.text << "] by [" << c.delimiters << "] keep " << c.keep_empty;
  }
}

TEST(Split, AppendsBehindTokensAlreadyThere) {
  strings out = {"x"};
  // Called without the flag, the empty token between the two commas is kept, so keeping empties is
  // the default.
  util::split("a,,b", ",", out);
  EXPECT_EQ((strings{"x", "a", "", "b"}), out);

  // The single-character overload appends behind the earlier results too; with keep_empty false it
  // would drop empty tokens, though "c,d" has none.
  util::split("c,d", ',', out, false);
  EXPECT_EQ((strings{"x", "a", "", "b", "c", "d"}), out);

  strings whole;
  // A NUL delimiter matches nothing in the text, so the text comes back whole.
  util::split("a,b", '\0', whole);
  EXPECT_EQ((strings{"a,b"}), whole);
}

TEST(SplitBySeparator, PiecesBetweenCaseInsensitiveSeparators) {
  struct Case {
    std::string text;
    std::string separator;
    strings expected;
  };
  // Unlike util::split, a trailing separator here yields a trailing empty piece, and empty text
  // yields one empty piece rather than none. "and" matches "AND" because case is ignored.
  const Case cases[] = {
      {"aANDb", "and", {"a", "b"}},  {"a;b;", ";", {"a", "b", ""}}, {"", ";", {""}}, {"x", ",", {"x"}},
      {"a;;b", ";", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    // The output is seeded with "kept" to prove that pieces are appended, not put in place of what
    // was there.
    strings out = {"kept"};
    util::split_by_separator(c.text, c.separator, out);
    strings expected = {"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(expected, out) << c.text;
  }

  wstrings wide;
  // Both "Or" and the trailing "or" match "OR", so the wide form also ends with an empty piece.
  util::split_by_separator(L"KeyOrValueor", L"OR", wide);
  EXPECT_EQ((wstrings{L"Key", L"Value", L""}), wide);
}

TEST(SplitBySeparator, RefusesAnEmptySeparator) {
  strings out;
  try {
    util::split_by_separator("a;b", "", out);
    FAIL() << "nothing thrown";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("util::split_by_separator: Failed to split text [a;b]: the separator is empty.", e.what());
  }
  // The check on the separator happens before anything is appended, so the output stays empty.
  EXPECT_TRUE(out.empty());

  wstrings wide;
  EXPECT_THROW(util::split_by_separator(L"a", L"", wide), exc::runtime_exc_t);
}

TEST(SplitAtFirst, CaseInsensitiveSeparatorOrUntouchedOutputs) {
  std::wstring before = L"b", after = L"a";
  // With no match the function returns false and leaves both outputs holding their old values.
  EXPECT_FALSE(util::split_at_first(L"Key", L"and", before, after));
  EXPECT_EQ(L"b", before);
  EXPECT_EQ(L"a", after);

  // Only the first match splits; the second "and" stays inside the after part.
  EXPECT_TRUE(util::split_at_first(L"KeyAndValueand", L"and", before, after));
  EXPECT_EQ(L"Key", before);
  EXPECT_EQ(L"Valueand", after);

  // A separator at the very end gives an empty after part, yet still returns true.
  EXPECT_TRUE(util::split_at_first(L"Keyand", L"AND", before, after));
  EXPECT_EQ(L"Key", before);
  EXPECT_EQ(L"", after);
}

TEST(CutAtFirstOf, CutsAfterTheOneCharacterFound) {
  struct Case {
    std::string text;
    std::string separator;
    bool found;
    std::string head;
    std::string rest;
  };
  // head gets the text before the first character found from the set, and text is cut down to what
  // follows that character. When nothing is found, head keeps "unchanged" and text is left as it
  // was.
  const Case cases[] = {
      {"key=value", "=", true, "key", "value"},
      {"key=", "=", true, "key", ""},
      {"key", "=", false, "unchanged", "key"},
      // A longer separator is a set of characters; only the character found is dropped.
      {"a:b;c", ";:", true, "a", "b;c"},
      {"ab;", ";:", true, "ab", ""},
      {"abc", "", false, "unchanged", "abc"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    std::string head = "unchanged";
    EXPECT_EQ(c.found, util::cut_at_first_of(text, c.separator, head)) << c.text;
    EXPECT_EQ(c.head, head) << c.text;
    EXPECT_EQ(c.rest, text) << c.text;
  }

  std::wstring wide = L"a;b;c";
  std::wstring head;
  EXPECT_TRUE(util::cut_at_first_of(wide, L";", head));
  EXPECT_EQ(L"a", head);
  EXPECT_EQ(L"b;c", wide);
}

TEST(SplitTrimmed, DropsEmptyTokensAndTrimCharacters) {
  struct Case {
    std::string text;
    std::string separator;
    std::string trim;
    strings expected;
  };
  // Each token has the trim characters stripped, and tokens left empty are dropped, so " ;; "
  // yields nothing. An empty separator leaves the text as one token, which is then trimmed.
  const Case cases[] = {
      {" x; y;", ";", " ", {"x", "y"}}, {" x ; y ;", ";", " ", {"x", "y"}},
      {"a, ,b", ",", " ", {"a", "b"}},  {"a::b", "::", "", {"a", "b"}},
      {" ;; ", ";", " ", {}},           {"", ";", " ", {}},
      {" a b ", "", " ", {"a b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, util::split_trimmed(c.text, c.separator, c.trim)) << "[" << c.text << "]";
  }
}

TEST(SplitChunks, WidePiecesOfFixedLength) {
  struct Case {
    std::wstring text;
    std::size_t length;
    wstrings expected;
  };
  // The last chunk may be shorter than the length, and a length at or beyond the text size gives
  // one chunk. The seeded "cleared" entry is absent from every expected list, so split_chunks
  // replaces the output rather than appending.
  const Case cases[] = {
      {L"abcdefg", 3, {L"abc", L"def", L"g"}},
      {L"abcdefg", 7, {L"abcdefg"}},
      {L"abcdefg", 10, {L"abcdefg"}},
      {L"abcdef", 3, {L"abc", L"def"}},
      {L"", 3, {}},
  };
  for (const auto& c : cases) {
    wstrings out = {L"cleared"};
    util::split_chunks(c.text, c.length, out);
    EXPECT_EQ(c.expected, out);
  }
}

TEST(SplitChunks, RefusesLengthZero) {
  wstrings out = {L"kept"};
  try {
    util::split_chunks(L"abc", 0, out);
    FAIL() << "nothing thrown";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("util::split_chunks: Failed to split text [abc] into chunks: the chunk length is 0.",
                 e.what());
  }
  // The refusal leaves the caller's vector as it was.
  EXPECT_EQ((wstrings{L"kept"}), out);
}

TEST(Join, SeparatorOnlyBetweenNeighbours) {
  struct Case {
    strings items;
    std::string joined;
  };
  // The separator goes only between neighbours, so two empty items give "-" and no items give "".
  // join_stream takes the separator first but must agree with join.
  const Case cases[] = {
      {{"a", "b", "c"}, "a-b-c"},
      {{"a"}, "a"},
      {{}, ""},
      {{"", ""}, "-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.joined, util::join(c.items, "-"));
    EXPECT_EQ(c.joined, util::join_stream("-", c.items));
  }
  EXPECT_EQ(L"a, b", util::join(wstrings{L"a", L"b"}, L", "));
  EXPECT_EQ(L"a, b", util::join_stream(L", ", wstrings{L"a", L"b"}));

  // join_list joins with ", "; when the flag is true it wraps each item in braces.
  EXPECT_EQ("a, b", util::join_list({"a", "b"}, false));
  EXPECT_EQ("{a}, {b}", util::join_list({"a", "b"}, true));
  EXPECT_EQ("", util::join_list({}, true));
}

}  // namespace
