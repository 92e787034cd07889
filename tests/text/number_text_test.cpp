/*
 * Checks the number-to-text helpers and the lenient stream readers. The texts covered are decimal
 * and fixed-point numbers, comma grouping, byte sizes in binary units, a size breakdown in ten-bit
 * pieces, durations, zero-filled hex, repeat and padding helpers, and integer lists. Tables are
 * used where many values share one rule. The expected strings fix the exact format, so a change of
 * precision, separator or unit label fails here.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Each integer width keeps its sign and full range, including the most negative value, whose
// magnitude does not fit the type. The long cases expect a 64-bit long.
TEST(NumberText, DecimalTexts) {
  EXPECT_EQ(util::to_string(static_cast<signed char>(-5)), "-5");
  EXPECT_EQ(util::to_string(static_cast<unsigned char>(200)), "200");
  EXPECT_EQ(util::to_string(static_cast<short>(-32768)), "-32768");
  EXPECT_EQ(util::to_string(static_cast<unsigned short>(65535)), "65535");
  EXPECT_EQ(util::to_string(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(util::to_string(4294967295u), "4294967295");
  EXPECT_EQ(util::to_string(std::numeric_limits<long>::min()), "-9223372036854775808");
  EXPECT_EQ(util::to_string(std::numeric_limits<long long>::min()), "-9223372036854775808");
  EXPECT_EQ(util::to_string(std::numeric_limits<unsigned long>::max()), "18446744073709551615");
  EXPECT_EQ(util::to_string(std::numeric_limits<unsigned long long>::max()), "18446744073709551615");
  EXPECT_EQ(util::size_to_string(1234567ul), "1234567");
  EXPECT_EQ(util::uint64_to_string(0ul), "0");
  EXPECT_EQ(util::int_to_string(-7), "-7");
  EXPECT_EQ(util::to_wstring(-12), L"-12");
  EXPECT_EQ(util::to_wstring(1234567ul), L"1234567");
}

// The default is four decimals. An explicit precision rounds, so 0.125f with one digit gives 0.1,
// and precision 0 gives no decimal point.
TEST(NumberText, FloatingPointInFixedNotation) {
  EXPECT_EQ(util::to_string(0.1), "0.1000");
  EXPECT_EQ(util::to_string(-2.5), "-2.5000");
  EXPECT_EQ(util::to_string(2.5, 2), "2.50");
  EXPECT_EQ(util::to_string(1234567.0, 0), "1234567");
  EXPECT_EQ(util::to_string(0.125f, 1), "0.1");
}

// A comma goes in every three digits from the right. Inner zero groups keep their leading zeros,
// so 1000005 gives 1,000,005.
TEST(NumberText, GroupedDecimal) {
  struct Case {
    std::uint64_t value;
    std::string expected;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1234567, "1,234,567"},
      {1000005, "1,000,005"},
      {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
  };
  for (const Case& c : cases) EXPECT_EQ(util::to_string_grouped(c.value), c.expected);
}

// Below 1024 the plain count is shown with no unit. From 1024 up, the value is divided by 1024 per
// step and shown with three decimals, stopping at TiB, so 2^50 reads 1024.000 TiB. 1048575 is one
// byte short of 1 MiB, so it stays as 1023.999 KiB.
TEST(NumberText, ByteSizeInPowerOfTwoUnits) {
  struct Case {
    std::uint64_t bytes;
    std::string expected;
  };
  const Case cases[] = {
      {0, "0"},
      {1023, "1023"},
      {1024, "1.000 KiB"},
      {1536, "1.500 KiB"},
      {1048575, "1023.999 KiB"},
      {1048576, "1.000 MiB"},
      {1073741824, "1.000 GiB"},
      {1ull << 40, "1.000 TiB"},
      {1ull << 50, "1024.000 TiB"},
  };
  for (const Case& c : cases) EXPECT_EQ(util::format_byte_size(c.bytes), c.expected) << c.bytes;
}

// Each piece takes ten bits, so 1536 is 1 Kb and 512 bytes. The pieces start at the largest
// nonzero unit and list every smaller one, even at zero, followed by the full count in
// parentheses. Zero alone gives just 0.
TEST(NumberText, SizeBreakdownInTenBitPieces) {
  struct Case {
    std::uint64_t bytes;
    std::string expected;
  };
  const Case cases[] = {
      {0, "0"},
      {5, "5 (5)"},
      {1023, "1023 (1023)"},
      {1536, "1 Kb,512 (1536)"},
      {1048576, "1 Mb,0 Kb,0 (1048576)"},
      {(1ull << 40) + 3, "1 Tb,0 Gb,0 Mb,0 Kb,3 (1099511627779)"},
      // From 2^50 on the "Tb" piece takes every higher bit.
      {1ull << 50, "1024 Tb,0 Gb,0 Mb,0 Kb,0 (1125899906842624)"},
      {std::numeric_limits<std::uint64_t>::max(),
       "16777215 Tb,1023 Gb,1023 Mb,1023 Kb,1023 (18446744073709551615)"},
  };
  for (const Case& c : cases) EXPECT_EQ(util::size_breakdown(c.bytes), c.expected) << c.bytes;
}

// Only the largest nonzero unit and the unit just below it are considered, and the lower one is
// left out when it is zero. So 3600999 is 1 hour and 0 minutes, and the 999 msec never shows.
TEST(NumberText, DurationShowsTheLargestUnitAndTheNextOne) {
  struct Case {
    std::uint64_t ms;
    std::string expected;
  };
  const Case cases[] = {
      {0, "0 msec"},
      {999, "999 msec"},
      {1000, "1 second(s)"},
      {1500, "1 second(s) and 500 msec"},
      {59999, "59 second(s) and 999 msec"},
      {60000, "1 minute(s)"},
      {61000, "1 minute(s) and 1 second(s)"},
      {3600000, "1 hour(s)"},
      {3600999, "1 hour(s)"},  // smaller units are never shown
      {86400000, "1 day(s)"},
      {90061000, "1 day(s) and 1 hour(s)"},
      {8640000000, "100 day(s)"},
  };
  for (const Case& c : cases) EXPECT_EQ(util::duration_to_string(c.ms), c.expected) << c.ms;
}

// The width follows the type: two digits per byte after 0x, and negative values show their bit
// pattern. char_to_hex4 sign-extends the char, so 0xC3 becomes ffc3.
TEST(NumberText, HexTextsAreZeroFilledToTheTypeWidth) {
  EXPECT_EQ(util::to_hex_string(static_cast<std::uint8_t>(7)), "0x07");
  EXPECT_EQ(util::to_hex_string(static_cast<std::uint16_t>(0xABC)), "0x0abc");
  EXPECT_EQ(util::to_hex_string(static_cast<std::uint32_t>(255)), "0x000000ff");
  EXPECT_EQ(util::to_hex_string(static_cast<std::int32_t>(-1)), "0xffffffff");
  EXPECT_EQ(util::to_hex_string(static_cast<std::uint64_t>(0x1F)), "0x000000000000001f");
  EXPECT_EQ(util::char_to_hex4('\x41'), "0041");
  EXPECT_EQ(util::char_to_hex4('\xC3'), "ffc3");
  EXPECT_EQ(util::char_to_hex4('\0'), "0000");
}

// repeat gives an empty string for zero or negative counts. align_right pads on the left up to the
// width and never cuts a longer text.
TEST(NumberText, SmallTexts) {
  EXPECT_EQ(util::bool_to_string(true), "true");
  EXPECT_EQ(util::bool_to_string(false), "false");
  EXPECT_EQ(util::bool_to_wstring(true), L"true");
  EXPECT_EQ(util::bool_to_wstring(false), L"false");
  EXPECT_EQ(util::repeat("-", 3), "---");
  EXPECT_EQ(util::repeat("ab", 2), "abab");
  EXPECT_EQ(util::repeat("-", 0), "");
  EXPECT_EQ(util::repeat("-", -2), "");
  EXPECT_EQ(util::align_right("ab", 5), "   ab");
  EXPECT_EQ(util::align_right("abcdef", 5), "abcdef");
  EXPECT_EQ(util::align_right("", 0), "");
}

// Every reader gives 0, and none throws, when no number can be read at the start, including a lone
// sign or only blanks.
TEST(NumberText, LenientReadersGiveZeroWhereNoNumberCanBeRead) {
  for (const std::string text : {"", "abc", "  ", "-", "x1"}) {
    EXPECT_EQ(util::stream_to_int(text), 0) << "'" << text << "'";
    EXPECT_EQ(util::stream_to_int32(text), 0u);
    EXPECT_EQ(util::stream_to_uint(text), 0u);
    EXPECT_EQ(util::stream_to_long(text), 0);
    EXPECT_EQ(util::stream_to_uint64(text), 0u);
    EXPECT_EQ(util::stream_to_float(text), 0.0f);
    EXPECT_EQ(util::stream_to_double(text), 0.0);
  }
  EXPECT_EQ(util::stream_to_int(std::wstring(L"abc")), 0);
}

// Leading blanks are skipped and reading stops at the first character that cannot continue the
// number. An int reading that overflows clamps to the type's limit. stream_to_int32 reads -1 into
// an unsigned 32-bit result as 0xFFFFFFFF.
TEST(NumberText, LenientReadersReadTheLeadingNumber) {
  EXPECT_EQ(util::stream_to_int(" 42abc"), 42);
  EXPECT_EQ(util::stream_to_int("-7"), -7);
  EXPECT_EQ(util::stream_to_int("99999999999"), std::numeric_limits<int>::max());
  EXPECT_EQ(util::stream_to_int32("-1"), 0xFFFFFFFFu);
  EXPECT_EQ(util::stream_to_uint("4294967295"), 4294967295u);
  EXPECT_EQ(util::stream_to_long("-9223372036854775808"), std::numeric_limits<long>::min());
  EXPECT_EQ(util::stream_to_uint64("18446744073709551615 rest"), 18446744073709551615ull);
  EXPECT_EQ(util::stream_to_float("2.5x"), 2.5f);
  EXPECT_EQ(util::stream_to_double("-1e3"), -1000.0);

  EXPECT_EQ(util::stream_to_int(std::wstring(L" 42abc")), 42);
  EXPECT_EQ(util::stream_to_int32(std::wstring(L"7")), 7u);
  EXPECT_EQ(util::stream_to_uint(std::wstring(L"12")), 12u);
  EXPECT_EQ(util::stream_to_long(std::wstring(L"-3")), -3);
  EXPECT_EQ(util::stream_to_uint64(std::wstring(L"5\x20AC")), 5u);
}

// The wide form keeps the narrow rule: only false in any case, or exactly 0, is false.
TEST(NumberText, WideStringToBool) {
  struct Case {
    std::wstring text;
    bool expected;
  };
  const Case cases[] = {
      {L"TRUE", true}, {L"true", true}, {L"False", false}, {L"0", false},
      {L"", true},     {L"no", true},   {L"00", true},     {L"1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(util::string_to_bool(c.text), c.expected);
}

// Values are split at blanks and read in the given base until one cannot be read, then the rest is
// ignored. Base 16 accepts an 0x or 0X prefix. The embedded NUL ends the text, so the 3 after it
// is never reached.
TEST(NumberText, IntegerListStopsAtTheFirstNonNumber) {
  struct Case {
    std::string text;
    int base;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"1 2 -3", 10, {1, 2, -3}},
      {"10 x 20", 10, {10}},
      {"ff 10", 16, {255, 16}},
      {"0x1f 0X2", 16, {31, 2}},
      {"  7  ", 10, {7}},
      {std::string("1 2\0 3", 6), 10, {1, 2}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(util::parse_integer_list(c.text, c.base), c.expected) << "'" << c.text << "'";
}

}  // namespace
