/*
 * Tests wide-text helpers: number and hex formatting, string repetition, and splitting into a
 * vector that is cleared before each split.
 */
#include "text/wide_forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using wstrings = std::vector<std::wstring>;

TEST(WideForms, NumbersAsWideText) {
  EXPECT_EQ(L"-5", util::to_wide_string(static_cast<signed char>(-5)));
  EXPECT_EQ(L"200", util::to_wide_string(static_cast<unsigned char>(200)));
  EXPECT_EQ(L"18446744073709551615", util::to_wide_string(std::numeric_limits<unsigned long>::max()));
  EXPECT_EQ(L"-9223372036854775808", util::to_wide_string(std::numeric_limits<long>::min()));
  // With a digit count, the value is printed in fixed form padded to that many decimals; 0 gives
  // no decimal point.
  EXPECT_EQ(L"2.500", util::to_wide_string(2.5, 3));
  EXPECT_EQ(L"1", util::to_wide_string(1.0, 0));
  EXPECT_EQ(L"0.25", util::to_wide_string(0.25f, 2));
}

TEST(WideForms, HexAsWideText) {
  // Padded hex has two digits per byte of the type, so short -1 gives "ffff" with no sign
  // extension. The compact form drops leading zeros.
  EXPECT_EQ(L"000000ff", util::to_wide_hex(255U));
  EXPECT_EQ(L"ff", util::to_wide_hex_compact(255U));
  EXPECT_EQ(L"ffff", util::to_wide_hex(static_cast<short>(-1)));
  EXPECT_EQ(L"0000000000000010", util::to_wide_hex(16UL));
}

TEST(WideForms, Repeat) {
  EXPECT_EQ(L"ababab", util::repeat(std::wstring(L"ab"), 3));
  EXPECT_EQ(L"", util::repeat(std::wstring(L"ab"), 0));
  EXPECT_EQ(L"\u00e9\u00e9", util::repeat(std::wstring(L"\u00e9"), 2));
}

TEST(WideForms, SplitClearsTheOutputFirst) {
  wstrings out{L"old"};
  // The flag decides whether empty fields between separators are kept; "old" is gone either way.
  util::split(L"a,,b", L",", out, true);
  EXPECT_EQ((wstrings{L"a", L"", L"b"}), out);
  util::split(L"a,,b", L",", out, false);
  EXPECT_EQ((wstrings{L"a", L"b"}), out);
  util::split(L"\u00e9;x", L";", out);
  EXPECT_EQ((wstrings{L"\u00e9", L"x"}), out);
  // Empty input gives an empty vector, not one empty field.
  util::split(L"", L",", out);
  EXPECT_TRUE(out.empty());

  // A leading separator yields an empty first field.
  const auto shared = util::split_shared(L",a", L",");
  ASSERT_TRUE(shared);
  EXPECT_EQ((wstrings{L"", L"a"}), *shared);
}

}  // namespace
