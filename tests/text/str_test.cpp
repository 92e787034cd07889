/*
 * Tests util::str_t, which holds text as UTF-8, as a wide string or as both, and derives the
 * missing form on request. A derived wide form is stored and handed out again by reference. A
 * failed decode throws exc::exc_base_t each time it is asked for and leaves the UTF-8 form intact.
 * The comparators convert to a common form before comparing, and concatenation keeps one form
 * only.
 */
#include "text/str.h"

#include <gtest/gtest.h>

#include <boost/optional/bad_optional_access.hpp>

#include "exc/exc_base.h"

namespace {

TEST(StrT, DefaultValueGivesEmptyTextInBothForms) {
  const util::str_t value;
  EXPECT_EQ("", value.get_utf8());
  EXPECT_EQ(L"", value.get_utf16());
  EXPECT_EQ("", value.utf8_copy());
}

TEST(StrT, Utf8FormIsDecodedOnceAndKept) {
  const std::string cafe("\x63\x61\x66\xC3\xA9");
  const util::str_t value(cafe);
  EXPECT_EQ(std::wstring(L"caf\u00E9"), value.get_utf16());
  // The second call returns the same address, so the wide form was converted once and kept inside
  // the object.
  const std::wstring* first = &value.get_utf16();
  EXPECT_EQ(first, &value.get_utf16());
  EXPECT_EQ(cafe, value.get_utf8());
}

TEST(StrT, WideFormIsEncodedToUtf8) {
  const util::str_t value(std::wstring(L"x\u00E9"));
  EXPECT_EQ("x\xC3\xA9", value.get_utf8());
  EXPECT_EQ("x\xC3\xA9", value.utf8_copy());
}

TEST(StrT, InvalidUtf8FailsOnlyTheWideFormAndCanBeAskedAgain) {
  const util::str_t value(std::string("\xC3"));
  // Two attempts show that a failed conversion is not remembered: each request decodes again and
  // throws again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      value.get_utf16();
      FAIL() << "no exception";
    } catch (const exc::exc_base_t& e) {
      const std::string text = e.what();
      EXPECT_EQ(0u, text.find("Multibyte UTF8 string cannot be converted to unicode string."));
      // The last line of the message is the trace line added on top of the decoder's error.
      EXPECT_EQ("\n--tr:Failed to get Utf16 string.", text.substr(text.rfind('\n')));
    }
  }
  EXPECT_EQ("\xC3", value.get_utf8());
}

TEST(StrT, ComparatorsPickTheSharedFormOrDeriveWide) {
  struct Case {
    util::str_t left;
    util::str_t right;
    bool less;
    bool iless;
  };
  // less is case-sensitive and iless ignores case. "ab" sorts before "abc" as a prefix, and "x"
  // against "X" is neither less nor, ignoring case, iless because they are equal.
  const Case cases[] = {
      // Wide against UTF-8: both compared wide; 'a' (0x61) sorts after 'B' (0x42) unless case is ignored.
      {util::str_t(std::string("a")), util::str_t(std::wstring(L"B")), false, true},
      {util::str_t(std::wstring(L"a")), util::str_t(std::wstring(L"B")), false, true},
      {util::str_t(std::string("a")), util::str_t(std::string("B")), false, true},
      {util::str_t(std::string("ab")), util::str_t(std::string("abc")), true, true},
      {util::str_t(std::string("x")), util::str_t(std::string("X")), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.less, util::str_t_less()(c.left, c.right))
        << c.left.utf8_copy() << " " << c.right.utf8_copy();
    EXPECT_EQ(c.iless, util::str_t_iless()(c.left, c.right))
        << c.left.utf8_copy() << " " << c.right.utf8_copy();
  }
}

TEST(StrT, Utf8BytesCompareUnsigned) {
  // e-acute (C3 A9) after 'z'.
  EXPECT_TRUE(util::str_t_less()(util::str_t(std::string("z")), util::str_t(std::string("\xC3\xA9"))));
}

TEST(StrT, ComparingWithInvalidUtf8AgainstWideTextThrows) {
  // The UTF-8 side must become wide to meet the wide side, and that decode throws out of the
  // comparator.
  EXPECT_THROW(util::str_t_less()(util::str_t(std::string("\xC3")), util::str_t(std::wstring(L"a"))),
               exc::exc_base_t);
}

TEST(StrT, ConcatenationKeepsOnlyTheChosenForm) {
  // Two UTF-8 operands give a UTF-8-only result; any wide operand makes the result wide-only.
  const util::str_t narrow = util::str_t(std::string("a")) + util::str_t(std::string("b"));
  EXPECT_TRUE(narrow.has_utf8());
  EXPECT_FALSE(narrow.has_utf16());
  EXPECT_EQ("ab", narrow.get_utf8());

  const util::str_t mixed = util::str_t(std::string("a")) + util::str_t(std::wstring(L"b"));
  EXPECT_FALSE(mixed.has_utf8());
  EXPECT_TRUE(mixed.has_utf16());
  EXPECT_EQ(L"ab", mixed.get_utf16());
}

}  // namespace
