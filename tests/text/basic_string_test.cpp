#include "text/basic_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "text/basic_string_num_conv.h"
#include "text/utf16_string.h"
#include "text/utf8_string.h"

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

TEST(CBasicString, IndexOfFindsAnyUnitOfTheSet) {
  struct Case {
    std::string text;
    std::string set;
    size_t start;
    bool case_sensitive;
    size_t expected;
  };
  const Case cases[] = {
      {"a;b,c", ",;", 0, true, 1},     {"a;b,c", ",;", 2, true, 3}, {"a;b,c", ",;", 5, true, kNone},
      {"a;b,c", ",;", 6, true, kNone}, {"abc", "B", 0, false, 1},   {"abc", "B", 0, true, kNone},
      {"abc", "", 0, true, kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, CUtf8String(c.text).IndexOf(c.set, c.start, c.case_sensitive))
        << c.text << " " << c.set << " " << c.start;
  }
  EXPECT_EQ(1u, CUtf8String("a.b").IndexOf('.', 0, true));
  EXPECT_EQ(1u, CUtf16String(std::wstring(L"xY")).IndexOf(L'y', 0, false));
}

TEST(CBasicString, SplitKeepsEmptyPiecesExceptAfterAFinalSeparator) {
  struct Case {
    std::string text;
    bool keep_empty;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a..b", true, {"a", "", "b"}},
      {"a..b", false, {"a", "b"}},
      {".a", true, {"", "a"}},
      {"a.", true, {"a"}},
      {"", true, {}},
      {".", true, {""}},
      {"a", true, {"a"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.pieces, CUtf8String::Split(c.text, ".", c.keep_empty, true)) << c.text << " " << c.keep_empty;
  }
  EXPECT_EQ((std::vector<std::string>{"PKGINST: a", "NAME: b"}),
            CUtf8String::Split("PKGINST: a\nNAME: b\n", "\n", true, true));
}

TEST(CUtf16String, SurrogateUnitsTakeTheNextUnitAlong) {
  EXPECT_EQ(2u, CUtf16String(std::wstring{0x0041, 0xD83D, 0xDE00}).GetCharCount());
  EXPECT_EQ(0u, CUtf16String().GetCharCount());
  EXPECT_EQ(1u, CUtf16String(std::wstring{0xDC00, 0x0041}).GetCharCount());
  EXPECT_EQ(1u, CUtf16String(std::wstring{0xD83D}).GetCharCount());
}

TEST(CUtf8String, GetCharCountStaysWithinMalformedText) {
  EXPECT_EQ(4u, CUtf8String("caf\xC3\xA9").GetCharCount());
  EXPECT_EQ(2u, CUtf8String("a\xF0\x9F\x98\x80").GetCharCount());
  // A four-byte lead with one byte after it, a stray continuation byte.
  EXPECT_EQ(1u, CUtf8String("\xF0\x9F").GetCharCount());
  EXPECT_EQ(2u, CUtf8String("\x80z").GetCharCount());
  EXPECT_EQ(0u, CUtf8String().GetCharCount());
}

unsigned long to_ulong(const std::string& text) {
  return CBasicStringNumConv<CUtf8String>::ToNumber<unsigned long>(CUtf8String(text));
}

TEST(CBasicStringNumConv, ToNumberTakesTheWholeTextOnly) {
  EXPECT_EQ(42u, to_ulong("42"));
  EXPECT_EQ(0u, to_ulong(""));
  EXPECT_EQ(ULONG_MAX, to_ulong(std::string(23, '9')));
  for (const std::string text : {" 42", "42 ", "4x"}) {
    try {
      to_ulong(text);
      ADD_FAILURE() << text;
    } catch (const exc::runtime_exc_t& e) {
      EXPECT_STREQ("Failed to convert string to type m.", e.what()) << text;
    }
  }
  EXPECT_EQ(7u, CBasicStringNumConv<CUtf8String>::ToNumber<unsigned int>(CUtf8String("7")));
  EXPECT_TRUE(CBasicStringNumConv<CUtf8String>::ToNumber<bool>(CUtf8String("1")));
  try {
    CBasicStringNumConv<CUtf8String>::ToNumber<bool>(CUtf8String("true"));
    ADD_FAILURE();
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Failed to convert string to type b.", e.what());
  }
}

}  // namespace
