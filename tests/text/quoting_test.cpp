/*
 * Checks the text splitting and quoting helpers: fixed-length chunks, splitting a command line
 * into tokens with or without their quotes, and plain substring replacement. It also covers
 * case-insensitive prefix and suffix handling, joining wide strings into one multibyte line, and
 * writing runs of consecutive numbers. Failures are checked by catching exc::runtime_exc_t and
 * comparing its exact message.
 */
#include "text/quoting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"

namespace {

using strings = std::vector<std::string>;

// The output vector is cleared before it is filled, and the last chunk holds what is left, so
// seven characters in chunks of 3 give 3, 3 and 1.
TEST(NarrowSplitChunks, ClearsTheOutputFirst) {
  strings out{"old"};
  util::split_chunks("abcdefg", 3, out);
  EXPECT_EQ((strings{"abc", "def", "g"}), out);
  util::split_chunks("abc", 10, out);
  EXPECT_EQ((strings{"abc"}), out);
  util::split_chunks("", 3, out);
  EXPECT_TRUE(out.empty());
}

// A zero length throws a message that names the text, instead of looping or giving empty chunks.
TEST(NarrowSplitChunks, ZeroLengthIsRefused) {
  strings out{"old"};
  try {
    util::split_chunks("abc", 0, out);
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("util::split_chunks: Failed to split text [abc] into chunks: the chunk length is 0.",
                 e.what());
  }
}

// Only a space ends a token here, not a tab, so x\ty stays whole. Quotes stay in the token, and a
// quoted part glued to other text belongs to the same token. A quote left open throws.
TEST(SplitArguments, BlankSeparatedTokensKeepTheirQuotes) {
  struct Case {
    std::string text;
    strings expected;
  };
  const Case cases[] = {
      {"  -a \"b c\"  'd e'f", {"-a", "\"b c\"", "'d e'f"}},
      {"a\"b c\"d", {"a\"b c\"d"}},
      {"x\ty z", {"x\ty", "z"}},
      {"'say \"hi\"'", {"'say \"hi\"'"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, util::split_arguments(c.text)) << c.text;
  }
  try {
    util::split_arguments("x \"y");
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Inconsistent argument string", e.what());
  }
}

// Unlike split_arguments, a tab also splits and the enclosing quotes are removed. Tokens are
// appended after what the vector already held.
TEST(SeparateQuoted, TokensAtBlanksAndTabsWithoutQuotes) {
  struct Case {
    std::string text;
    strings expected;
  };
  const Case cases[] = {
      {"a\tb \"c d\"", {"a", "b", "c d"}},
      {"'a b' \"c d\"", {"a b", "c d"}},
      // A quote of the other kind inside a quoted part is literal, and kept only inside a token.
      {"\"it's fine'\"", {"it's fine'"}},
      {"\"'x'\"", {"x'"}},
  };
  for (const auto& c : cases) {
    strings out{"kept"};
    util::separate_quoted(c.text, out);
    strings expected{"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(expected, out) << c.text;
  }
}

// The token read before the failure stays in the output, so a caller cannot assume the vector is
// unchanged after a throw.
TEST(SeparateQuoted, UnclosedQuoteThrowsAndKeepsTheTokensFound) {
  strings out;
  try {
    util::separate_quoted("\"x", out);
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Failed to separate string [\"x]. Invalid quote order", e.what());
  }
  EXPECT_EQ((strings{"x"}), out);
}

// Matches are taken from the left and the scan resumes after each replacement, so aaa with aa
// gives ba. An empty pattern leaves the text as it is, and matching is case-sensitive.
TEST(ReplaceAll, LeftToRightWithoutOverlap) {
  EXPECT_EQ("a+b+", util::replace_all("a--b--", "--", "+"));
  EXPECT_EQ("ba", util::replace_all("aaa", "aa", "b"));
  EXPECT_EQ("abc", util::replace_all("abc", "", "x"));
  EXPECT_EQ("", util::replace_all("", "a", "x"));
  EXPECT_EQ("bc", util::replace_all("abc", "a", ""));
  EXPECT_EQ("ABc", util::replace_all("ABc", "b", "x"));
}

// split_at_first ignores case, so key finds KEY, and it leaves both outputs untouched when the
// separator is missing. An empty prefix always matches, and one longer than the text never does.
TEST(PrefixAndSuffix, CaseInsensitive) {
  std::string before = "untouched";
  std::string after = "untouched";
  EXPECT_TRUE(util::split_at_first("Name=Value", "=", before, after));
  EXPECT_EQ("Name", before);
  EXPECT_EQ("Value", after);
  EXPECT_TRUE(util::split_at_first("KEYvalue", "key", before, after));
  EXPECT_EQ("", before);
  EXPECT_EQ("value", after);
  EXPECT_TRUE(util::split_at_first("a=", "=", before, after));
  EXPECT_EQ("", after);
  before = after = "untouched";
  EXPECT_FALSE(util::split_at_first("abc", "=", before, after));
  EXPECT_EQ("untouched", before);
  EXPECT_EQ("untouched", after);

  EXPECT_EQ("name", util::iremove_prefix("PREFIXname", "prefix"));
  EXPECT_EQ("PREFIXname", util::iremove_prefix("PREFIXname", "other"));
  EXPECT_EQ("file", util::iremove_suffix("file.TXT", ".txt"));
  EXPECT_TRUE(util::has_prefix_nocase("Solaris", "SOL"));
  EXPECT_FALSE(util::has_prefix_nocase("So", "Sol"));
  EXPECT_TRUE(util::has_prefix_nocase("x", ""));
}

// With braces each item is wrapped in {}. Items are joined by a comma and a space, and an empty
// list gives an empty string.
TEST(JoinMultibyte, BracesOptional) {
  EXPECT_EQ("{a}, {b}", util::join_multibyte({L"a", L"b"}, true));
  EXPECT_EQ("a, b", util::join_multibyte({L"a", L"b"}, false));
  EXPECT_EQ("", util::join_multibyte({}, true));
}

// The numbers are sorted first, and runs of consecutive values become a-b. Equal values are listed
// twice rather than merged. The largest 64-bit value closes a run without wrapping.
TEST(RangesToString, RunsOfConsecutiveNumbers) {
  struct Case {
    std::vector<std::uint64_t> numbers;
    std::string expected;
  };
  const Case cases[] = {
      {{5, 1, 2, 3, 9}, "1-3, 5, 9"},
      {{1, 3, 4}, "1, 3-4"},
      {{7}, "7"},
      {{2, 2}, "2, 2"},
      {{}, ""},
      {{18446744073709551615U, 18446744073709551614U}, "18446744073709551614-18446744073709551615"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, util::ranges_to_string(c.numbers));
  }
}

}  // namespace
