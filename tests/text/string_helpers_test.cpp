/*
 * Tests the narrow and wide string helpers in util. These are case-insensitive comparison, prefix
 * and suffix checks and search, case-sensitive contains and counting, C-locale case conversion,
 * trimming by a character set, character removal, wide replace_all and a few small texts. Most
 * checks run from tables of inputs, each printed when it fails.
 */
#include "text/string_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::size_t npos = std::string::npos;

TEST(StringHelpers, IcompareOrdersAfterFoldingAndBySignedCharacters) {
  struct Case {
    std::string a, b;
    int expected;
  };
  // icompare returns -1, 0 or 1 after folding case. A shorter string that is a prefix sorts first,
  // and "A" against "\xC3" gives 1 for the same signed reason.
  const Case cases[] = {
      {"abc", "ABD", -1}, {"B", "a", 1}, {"Key", "kEY", 0},     {"ab", "abc", -1},
      {"abc", "ab", 1},   {"", "", 0},   {"\xC3\xA9", "A", -1},  // 0xC3 is negative as a char
      {"A", "\xC3", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::icompare(c.a, c.b), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(util::iequals(c.a, c.b), c.expected == 0) << c.a << " / " << c.b;
  }
  EXPECT_EQ(util::icompare(std::wstring(L"Key"), std::wstring(L"kEY")), 0);
  // The wide form is signed too: a wchar_t of -1 sorts below 'a'.
  EXPECT_EQ(util::icompare(std::wstring(L"a"), std::wstring(1, static_cast<wchar_t>(-1))), 1);
  EXPECT_TRUE(util::iequals(std::wstring(L"TRUE"), std::wstring(L"true")));
}

TEST(StringHelpers, StartsAndEndsWithIgnoringCase) {
  // A prefix longer than the text never matches, and an empty prefix or suffix always does.
  EXPECT_TRUE(util::istarts_with("Solaris", "SOL"));
  EXPECT_FALSE(util::istarts_with("So", "Sol"));
  EXPECT_TRUE(util::iends_with("report.LOG", ".log"));
  EXPECT_FALSE(util::iends_with("log", ".log"));
  EXPECT_TRUE(util::istarts_with("", ""));
  EXPECT_TRUE(util::iends_with("x", ""));
  EXPECT_TRUE(util::istarts_with(std::wstring(L"Solaris"), std::wstring(L"sOL")));
  EXPECT_TRUE(util::iends_with(std::wstring(L"a.GZ"), std::wstring(L".gz")));

  // The prefix or suffix is removed only when it matches ignoring case; otherwise the text comes
  // back unchanged.
  EXPECT_EQ(util::iremove_prefix(L"PREFIXname", L"prefix"), L"name");
  EXPECT_EQ(util::iremove_prefix(L"PREFIXname", L"other"), L"PREFIXname");
  EXPECT_EQ(util::iremove_suffix(L"name.LOG", L".log"), L"name");
  EXPECT_EQ(util::iremove_suffix(L"log", L".log"), L"log");
}

TEST(StringHelpers, IfindFoldsCaseAndResumesAfterThePosition) {
  struct Case {
    std::string text, pattern;
    std::size_t after;  // npos: the form without a position
    std::size_t expected;
  };
  // The form with a position starts looking one past it: "abc" with an empty pattern after 1 gives
  // 2. "c" after 2 in "abc" gives npos because the search would begin at 3. Text beyond an
  // embedded NUL is still searched, as the match at 3 shows.
  const Case cases[] = {
      {"abcABC", "bc", npos, 1},
      {"abcABC", "BC", 1, 4},  // first candidate is 2, not 1
      {"abcABC", "BC", 0, 1},
      {"ab", "abc", npos, npos},
      {"abc", "", npos, 0},
      {"abc", "", 1, 2},
      {"abc", "c", 2, npos},
      {std::string("ab\0ab", 5), std::string("b\0a", 3), npos, npos},  // no match spans a NUL of the text
      {std::string("ab\0ab", 5), "AB", 0, 3},
  };
  for (const Case& c : cases) {
    const std::size_t found =
        c.after == npos ? util::ifind(c.text, c.pattern) : util::ifind(c.text, c.pattern, c.after);
    EXPECT_EQ(found, c.expected) << "'" << c.text << "' '" << c.pattern << "' after " << c.after;
  }
  EXPECT_EQ(util::ifind("abcabc", "abc", npos), npos);  // never wraps around to restart at 0
  EXPECT_EQ(util::ifind(std::wstring(L"xxABx"), std::wstring(L"ab")), 2u);
  // The wide overload treats an embedded NUL the same way.
  EXPECT_EQ(util::ifind(std::wstring(L"ab") + L'\0' + L"ab", std::wstring(L"b") + L'\0' + L"a"), npos);
}

TEST(StringHelpers, ContainsAndCountAreCaseSensitive) {
  // Unlike the i-prefixed helpers, these match case exactly. count_char counts every occurrence,
  // adjacent ones included, so "a,b,,c" has 3 commas.
  EXPECT_TRUE(util::contains("Solaris", "lar"));
  EXPECT_FALSE(util::contains("Solaris", "LAR"));
  EXPECT_TRUE(util::contains("", ""));
  EXPECT_TRUE(util::contains(std::wstring(L"abc"), std::wstring(L"bc")));
  EXPECT_EQ(util::count_char("a,b,,c", ','), 3u);
  EXPECT_EQ(util::count_char(std::wstring(L"a,b"), L'x'), 0u);
}

TEST(StringHelpers, CaseConversionUsesTheCLocale) {
  EXPECT_EQ(util::to_upper("mixed Case 1"), "MIXED CASE 1");
  EXPECT_EQ(util::to_lower("MIXED Case 1"), "mixed case 1");
  // Bytes at 0x80 and above have no case in the C locale and pass through unchanged.
  EXPECT_EQ(util::to_upper("\x80\xC3\xFF"), "\x80\xC3\xFF");
  EXPECT_EQ(util::to_upper(std::wstring(L"abc")), L"ABC");
  EXPECT_EQ(util::to_lower(std::wstring(L"ABC")), L"abc");
}

TEST(StringHelpers, TrimRemovesSetCharactersAtTheEnds) {
  struct Case {
    std::string text, set, left, right, both;
  };
  // Characters from the set are stripped from the chosen end until one outside the set is met. An
  // empty set removes nothing, and text made only of set characters becomes empty.
  const Case cases[] = {
      {"  x y \t", " \t", "x y \t", "  x y", "x y"},
      {"   ", " ", "", "", ""},
      {" x ", "", " x ", " x ", " x "},
      {"", " ", "", "", ""},
      {"-+a+-", "+-", "a+-", "-+a", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::trim_left(c.text, c.set), c.left) << "'" << c.text << "'";
    EXPECT_EQ(util::trim_right(c.text, c.set), c.right) << "'" << c.text << "'";
    EXPECT_EQ(util::trim(c.text, c.set), c.both) << "'" << c.text << "'";
  }
  EXPECT_EQ(util::trim(std::wstring(L"\t x \t"), std::wstring(L" \t")), L"x");
  EXPECT_EQ(util::trim_left(std::wstring(L"  "), std::wstring(L" ")), L"");
}

TEST(StringHelpers, RemoveCharsKeepsTheOthersInOrder) {
  EXPECT_EQ(util::remove_char("a-b-c", '-'), "abc");
  EXPECT_EQ(util::remove_chars("a:b/c.d", ":/."), "abcd");
  EXPECT_EQ(util::remove_chars("abc", ""), "abc");
}

TEST(StringHelpers, WideReplaceAllReplacesNonOverlappingOccurrences) {
  struct Case {
    std::wstring text, search, replacement, expected;
  };
  const Case cases[] = {
      {L"a--b--", L"--", L"+", L"a+b+"}, {L"aaa", L"aa", L"b", L"ba"},
      {L"abc", L"", L"x", L"abc"},       {L"", L"a", L"x", L""},
      {L"abab", L"ab", L"", L""},        {L"xyz", L"q", L"r", L"xyz"},
  };
  // The search goes left to right without overlaps, so "aaa" with "aa" gives "ba". An empty search
  // string leaves the text unchanged.
  for (const Case& c : cases) EXPECT_EQ(util::replace_all(c.text, c.search, c.replacement), c.expected);
}

TEST(StringHelpers, SmallTexts) {
  // A null pointer becomes the text "<null>" instead of being read, and line_break is CR LF.
  EXPECT_EQ(util::safe_string(nullptr), "<null>");
  EXPECT_EQ(util::safe_string(""), "");
  EXPECT_EQ(util::safe_string("abc"), "abc");
  EXPECT_EQ(util::line_break(), "\r\n");
}

}  // namespace
