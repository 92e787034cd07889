/*
 * Tests the UTF-8 and UTF-16 string wrappers' set search, splitting and character counting, and
 * the numeric conversion helper. The conversion rules checked are that the whole text must form
 * the number, that out-of-range values saturate or wrap instead of throwing, and that a refusal
 * throws a runtime exception whose message ends with the code TypeName gives for the target type.
 * Table-driven cases stream their inputs into each failure message so a failing row can be told
 * apart.
 */
#include "text/basic_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "text/basic_string_num_conv.h"
#include "text/utf16_string.h"
#include "text/utf8_string.h"

namespace {

// The "not found" result of IndexOf: size_t of -1 is the largest size_t value.
constexpr size_t kNone = static_cast<size_t>(-1);

// IndexOf with a string set returns the first position at or after start that holds any unit of
// the set.
TEST(CBasicString, IndexOfFindsAnyUnitOfTheSet) {
  struct Case {
    std::string text;
    std::string set;
    size_t start;
    bool case_sensitive;
    size_t expected;
  };
  // From start 2 in "a;b,c" the ';' at 1 is skipped and ',' is found at 3. Start 5 (the length)
  // and start 6 (past the end) both give kNone rather than failing. An empty set never matches,
  // and "B" matches 'b' only when case_sensitive is false.
  const Case cases[] = {
      {"a;b,c", ",;", 0, true, 1},     {"a;b,c", ",;", 2, true, 3}, {"a;b,c", ",;", 5, true, kNone},
      {"a;b,c", ",;", 6, true, kNone}, {"abc", "B", 0, false, 1},   {"abc", "B", 0, true, kNone},
      {"abc", "", 0, true, kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, CUtf8String(c.text).IndexOf(c.set, c.start, c.case_sensitive))
        << c.text << " " << c.set << " " << c.start;
  }
  // The single-unit overloads, char for UTF-8 and wchar_t for UTF-16, follow the same rules: L'y'
  // finds 'Y' at 1 when matching without case.
  EXPECT_EQ(1u, CUtf8String("a.b").IndexOf('.', 0, true));
  EXPECT_EQ(1u, CUtf16String(std::wstring(L"xY")).IndexOf(L'y', 0, false));
}

TEST(CBasicString, SplitKeepsEmptyPiecesExceptAfterAFinalSeparator) {
  struct Case {
    std::string text;
    bool keep_empty;
    std::vector<std::string> pieces;
  };
  // With "." as separator, two separators in a row give an empty piece only when keep_empty is
  // set, and a leading separator gives an empty first piece. A trailing separator adds nothing, so
  // "a." is {"a"} and "." is {""}. Empty text yields no pieces at all.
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
  // A newline-terminated list of lines splits into exactly its lines, with no empty last entry.
  EXPECT_EQ((std::vector<std::string>{"PKGINST: a", "NAME: b"}),
            CUtf8String::Split("PKGINST: a\nNAME: b\n", "\n", true, true));
}

// GetCharCount joins a surrogate unit with the unit after it into one character, so {A, high, low}
// counts 2.
TEST(CUtf16String, SurrogateUnitsTakeTheNextUnitAlong) {
  EXPECT_EQ(2u, CUtf16String(std::wstring{0x0041, 0xD83D, 0xDE00}).GetCharCount());
  EXPECT_EQ(0u, CUtf16String().GetCharCount());
  // A low surrogate in lead position also takes the next unit along, so {0xDC00, 'A'} counts as
  // one character.
  EXPECT_EQ(1u, CUtf16String(std::wstring{0xDC00, 0x0041}).GetCharCount());
  // A surrogate that is the last unit counts as one character without reading past the end.
  EXPECT_EQ(1u, CUtf16String(std::wstring{0xD83D}).GetCharCount());
}

TEST(CUtf8String, GetCharCountStaysWithinMalformedText) {
  // "caf" plus a two-byte sequence is 4 characters; 'a' plus a four-byte sequence is 2.
  EXPECT_EQ(4u, CUtf8String("caf\xC3\xA9").GetCharCount());
  EXPECT_EQ(2u, CUtf8String("a\xF0\x9F\x98\x80").GetCharCount());
  // A four-byte lead with one byte after it, a stray continuation byte.
  EXPECT_EQ(1u, CUtf8String("\xF0\x9F").GetCharCount());
  // A stray continuation byte counts as a character of its own, so "\x80z" is 2.
  EXPECT_EQ(2u, CUtf8String("\x80z").GetCharCount());
  EXPECT_EQ(0u, CUtf8String().GetCharCount());
}

// Converts through CUtf8String to unsigned long, the type whose code is "m".
unsigned long to_ulong(const std::string& text) {
  return CBasicStringNumConv<CUtf8String>::ToNumber<unsigned long>(CUtf8String(text));
}

// Empty text gives 0, and 23 nines, far above ULONG_MAX, saturate to ULONG_MAX instead of
// throwing.
TEST(CBasicStringNumConv, ToNumberTakesTheWholeTextOnly) {
  EXPECT_EQ(42u, to_ulong("42"));
  EXPECT_EQ(0u, to_ulong(""));
  EXPECT_EQ(ULONG_MAX, to_ulong(std::string(23, '9')));
  // A space on either side or a trailing letter makes the conversion throw, since the number must
  // use the whole text.
  for (const std::string text : {" 42", "42 ", "4x"}) {
    try {
      to_ulong(text);
      // Reached only when the conversion returned instead of throwing.
      ADD_FAILURE() << text;
    } catch (const exc::runtime_exc_t& e) {
      EXPECT_STREQ("Failed to convert string to type m.", e.what()) << text;
    }
  }
  EXPECT_EQ(7u, CBasicStringNumConv<CUtf8String>::ToNumber<unsigned int>(CUtf8String("7")));
  EXPECT_TRUE(CBasicStringNumConv<CUtf8String>::ToNumber<bool>(CUtf8String("1")));
}

using Conv = CBasicStringNumConv<CUtf8String>;

// The text of the exception a conversion throws, or "" when it converts.
template <class T>
std::string conversion_error(const std::string& text) {
  // A successful conversion yields "", so a row expecting an error message fails with that empty
  // text shown.
  try {
    Conv::ToNumber<T>(CUtf8String(text));
    return "";
  } catch (const exc::runtime_exc_t& e) {
    return e.what();
  }
}

// Empty text converts to zero, or false, for every target type.
TEST(CBasicStringNumConv, SaturatesAndWrapsWithoutThrowing) {
  EXPECT_EQ(0u, Conv::ToNumber<unsigned long>(CUtf8String("")));
  EXPECT_EQ(0u, Conv::ToNumber<unsigned int>(CUtf8String("")));
  EXPECT_EQ(0, Conv::ToNumber<long>(CUtf8String("")));
  EXPECT_EQ(0.0f, Conv::ToNumber<float>(CUtf8String("")));
  EXPECT_FALSE(Conv::ToNumber<bool>(CUtf8String("")));
  // A leading zero does not switch to octal: "010" is decimal 10.
  EXPECT_EQ(10u, Conv::ToNumber<unsigned long>(CUtf8String("010")));
  EXPECT_EQ(18446744073709551615ul, Conv::ToNumber<unsigned long>(CUtf8String("18446744073709551616")));
  // "-1" for an unsigned target wraps to the largest value, while values above the range saturate
  // to it.
  EXPECT_EQ(18446744073709551615ul, Conv::ToNumber<unsigned long>(CUtf8String("-1")));
  EXPECT_EQ(4294967295u, Conv::ToNumber<unsigned int>(CUtf8String("-1")));
  EXPECT_EQ(4294967295u, Conv::ToNumber<unsigned int>(CUtf8String("4294967296")));
  // Signed targets saturate at either end, one past LONG_MIN or LONG_MAX giving that limit.
  EXPECT_EQ(LONG_MIN, Conv::ToNumber<long>(CUtf8String("-9223372036854775809")));
  EXPECT_EQ(LONG_MAX, Conv::ToNumber<long>(CUtf8String("9223372036854775808")));
  EXPECT_EQ(-5, Conv::ToNumber<long>(CUtf8String("-5")));
  EXPECT_EQ(7u, Conv::ToNumber<unsigned long>(CUtf8String("+7")));
  // A float beyond its range clamps to plus or minus float max rather than infinity, and exponent
  // notation is read: 1.5E2 is 150.
  EXPECT_EQ(std::numeric_limits<float>::max(), Conv::ToNumber<float>(CUtf8String("1e39")));
  EXPECT_EQ(-std::numeric_limits<float>::max(), Conv::ToNumber<float>(CUtf8String("-1e39")));
  EXPECT_EQ(0.9f, Conv::ToNumber<float>(CUtf8String("0.9")));
  EXPECT_EQ(150.0f, Conv::ToNumber<float>(CUtf8String("1.5E2")));
}

// Only the exact lowercase words are read as bool; otherwise any integer is accepted and every
// nonzero value, negative ones included, is true.
TEST(CBasicStringNumConv, BoolTakesTheExactWordsOrAnInteger) {
  EXPECT_TRUE(Conv::ToNumber<bool>(CUtf8String("true")));
  EXPECT_FALSE(Conv::ToNumber<bool>(CUtf8String("false")));
  EXPECT_TRUE(Conv::ToNumber<bool>(CUtf8String("1")));
  EXPECT_TRUE(Conv::ToNumber<bool>(CUtf8String("2")));
  EXPECT_TRUE(Conv::ToNumber<bool>(CUtf8String("-1")));
  EXPECT_FALSE(Conv::ToNumber<bool>(CUtf8String("0")));
  for (const std::string text : {"TRUE", "False", "yes", " true", "true ", "1 "}) {
    EXPECT_EQ("Failed to convert string to type b.", conversion_error<bool>(text)) << text;
  }
}

TEST(CBasicStringNumConv, LeftoverCharactersThrowWithTheTypeName) {
  // For every numeric target, hex prefixes, a doubled or mixed sign, digit grouping and
  // surrounding spaces all count as leftover text.
  for (const std::string text : {" 5", "5 ", "5a", "0x10", "--5", "+-5", "1,000"}) {
    EXPECT_EQ("Failed to convert string to type m.", conversion_error<unsigned long>(text)) << text;
    EXPECT_EQ("Failed to convert string to type j.", conversion_error<unsigned int>(text)) << text;
    EXPECT_EQ("Failed to convert string to type l.", conversion_error<long>(text)) << text;
    EXPECT_EQ("Failed to convert string to type f.", conversion_error<float>(text)) << text;
  }
  // A float accepts one decimal point only and refuses "nan"; an integer target refuses any
  // fraction.
  EXPECT_EQ("Failed to convert string to type f.", conversion_error<float>("1.5.2"));
  EXPECT_EQ("Failed to convert string to type f.", conversion_error<float>("nan"));
  EXPECT_EQ("Failed to convert string to type l.", conversion_error<long>("1.5"));
  // These codes are the ones the refusal messages above end with.
  EXPECT_EQ("m", Conv::TypeName<unsigned long>());
  EXPECT_EQ("j", Conv::TypeName<unsigned int>());
  EXPECT_EQ("l", Conv::TypeName<long>());
  EXPECT_EQ("f", Conv::TypeName<float>());
  EXPECT_EQ("b", Conv::TypeName<bool>());
}

}  // namespace
