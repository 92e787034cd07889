/*
 * Checks the string-to-number readers. The decimal readers follow the C strto* rules for leading
 * blanks, trailing text and saturation on overflow. The wide readers narrow a full-width reading
 * with a checked cast, hex_to_number is strict for each width, and string_to_bool is covered too.
 * Refusals are compared as whole messages against what_of, which runs a call and gives the text of
 * the exception it throws.
 */
#include "text/number_parsing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "exc/exc_base.h"
#include "exc/runtime_exc.h"
#include "support/what_of.h"

namespace {

// These are the message prefixes for refusals; each case closes the bracket right after the text
// it was given, so an empty input ends in "]." directly.
const std::string kSigned = "Cannot convert string value to signed integer. Given string: [";
const std::string kUnsigned = "Cannot convert string value to unsigned integer. Given string: [";

// Reading stops at the first character that cannot continue the number, so trailing text is
// ignored. Out-of-range input saturates instead of failing, and -1 read as uint64 becomes the
// maximum. The str_to_* forms give 0 for xyz, yet refuse an empty string, as the next table shows.
TEST(DecimalReaders, ReadWhatTheCFunctionsRead) {
  EXPECT_EQ(-42, util::string_to_long("  -42xyz"));
  EXPECT_EQ(12, util::string_to_long("12abc"));
  EXPECT_EQ(26, util::hex_string_to_long("0x1A"));
  EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), util::string_to_uint64("-1"));
  EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), util::string_to_uint64("18446744073709551616"));
  EXPECT_EQ(std::numeric_limits<std::int64_t>::min(), util::string_to_int64("-99999999999999999999"));
  EXPECT_EQ(255U, util::parse_ulong("ff", 16));
  EXPECT_EQ(0, util::str_to_long("xyz", 10));
  EXPECT_EQ(0, util::str_to_int64("xyz", 10));
  EXPECT_EQ(0U, util::str_to_ulong("xyz", 10));
}

TEST(DecimalReaders, RefusalsNameTheText) {
  struct Case {
    std::function<void()> call;
    std::string what;
  };
  // A lone sign after blanks counts as no number. hex_string_to_long accepts a 0x prefix (0x1A
  // gave 26 above) but refuses zz.
  const Case cases[] = {
      {[] { util::string_to_long(""); }, kSigned + "]."},
      {[] { util::string_to_long("xyz"); }, kSigned + "xyz]."},
      {[] { util::str_to_long("", 10); }, kSigned + "]."},
      {[] { util::str_to_ulong("", 10); }, kUnsigned + "]."},
      {[] { util::string_to_ulong(" -"); }, kUnsigned + " -]."},
      {[] { util::string_to_uint64("abc"); }, kUnsigned + "abc]."},
      {[] { util::parse_uint64("g", 16); }, kUnsigned + "g]."},
      {[] { util::hex_string_to_long("zz"); }, kSigned + "zz]."},
      {[] { util::string_to_uint32(L"none"); }, kUnsigned + "none]."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.what, what_of(c.call));
  }
}

// errno is set to 7 first, to show that both a saturating read and a throwing one leave the
// caller's errno value as it was.
TEST(DecimalReaders, KeepTheCallersErrno) {
  errno = 7;
  EXPECT_EQ(std::numeric_limits<long>::max(), util::string_to_long("99999999999999999999999"));
  EXPECT_EQ(7, errno);
  EXPECT_THROW(util::string_to_long("x"), exc::runtime_exc_t);
  EXPECT_EQ(7, errno);
}

// The text is read at full width and then cast with a range check, so 4294967301 is refused
// instead of being cut to its low 32 bits (5). The message names both types and the value.
TEST(WideReaders, NarrowTheFullReadingWithACheckedCast) {
  EXPECT_EQ(-5, util::string_to_int(L" -5"));
  EXPECT_EQ(4294967295U, util::string_to_uint32(L"4294967295"));
  EXPECT_EQ(18446744073709551615U, util::string_to_uint64(L"18446744073709551615"));
  EXPECT_EQ(7U, util::string_to_unsigned_long(L"7"));
  // Not the low 32 bits.
  EXPECT_EQ("Unable to cast value from [l] to [i]. Value: [4294967301]\n--tr:Stack:",
            what_of([] { util::string_to_int(L"4294967301"); }));
  EXPECT_EQ("Unable to cast value from [m] to [j]. Value: [4294967296]\n--tr:Stack:",
            what_of([] { util::string_to_uint32(L"4294967296"); }));
}

// Leading zeros do not count toward the width, so fourteen digits still fit uint8_t. For signed
// types the limit is the type's maximum, so 7f fits int8_t.
TEST(HexToNumber, StrictPerWidth) {
  EXPECT_EQ(255, util::hex_to_number<std::uint8_t>("ff"));
  EXPECT_EQ(255, util::hex_to_number<std::uint8_t>("000000000000ff"));
  EXPECT_EQ(127, util::hex_to_number<std::int8_t>("7f"));
  EXPECT_EQ(0x7FFF, util::hex_to_number<std::int16_t>("7FFF"));
  EXPECT_EQ(0xFFFFFFFFU, util::hex_to_number<std::uint32_t>("FFFFFFFF"));
  EXPECT_EQ(0x7FFFFFFF, util::hex_to_number<std::int32_t>("7fffffff"));
  EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(),
            util::hex_to_number<std::uint64_t>("ffffffffffffffff"));
  EXPECT_EQ(std::numeric_limits<std::int64_t>::max(), util::hex_to_number<std::int64_t>("7fffffffffffffff"));
  EXPECT_EQ(0xABCDU, util::hex_to_number<std::uint16_t>(L"aBcD"));
}

// Overflow is checked against the target type as digits are added: 80 exceeds int8_t's 127, and
// seventeen f digits exceed 64 bits. No prefix, sign or blank is accepted, and the message names
// the offending character.
TEST(HexToNumber, Refusals) {
  const std::string too_huge = "Failed to convert {string} to numeric type: Too huge value";
  struct Case {
    std::function<void()> call;
    std::string what;
  };
  const Case cases[] = {
      {[] { util::hex_to_number<std::uint8_t>("100"); }, too_huge},
      {[] { util::hex_to_number<std::int8_t>("80"); }, too_huge},
      {[] { util::hex_to_number<std::int32_t>("80000000"); }, too_huge},
      {[] { util::hex_to_number<std::uint64_t>("fffffffffffffffff"); }, too_huge},
      {[] { util::hex_to_number<std::int64_t>("8000000000000000"); }, too_huge},
      // Overflow is found before a bad character that follows it.
      {[] { util::hex_to_number<std::uint8_t>("100g"); }, too_huge},
      {[] { util::hex_to_number<std::int16_t>(""); },
       "Failed to convert {string} to numeric type: Incorrect parameter <value: {empty}>"},
      {[] { util::hex_to_number<std::uint32_t>("0x1A"); },
       "Failed to convert hex-char 'x' ('\\120') to number"},
      {[] { util::hex_to_number<std::uint32_t>("g"); }, "Failed to convert hex-char 'g' ('\\103') to number"},
      {[] { util::hex_to_number<std::uint32_t>(" 1"); }, "Failed to convert hex-char ' ' ('\\32') to number"},
      {[] { util::hex_to_number<std::int32_t>("-1"); }, "Failed to convert hex-char '-' ('\\45') to number"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.what, what_of(c.call));
  }
}

// Only a case-insensitive false or exactly 0 gives false. Everything else is true, including an
// empty string, no and 00.
TEST(StringToBool, OnlyFalseAndZeroAreFalse) {
  struct Case {
    std::string text;
    bool expected;
  };
  const Case cases[] = {{"TRUE", true},   {"yes", true}, {"", true},  {"no", true},
                        {"False", false}, {"0", false},  {"00", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, util::string_to_bool(c.text)) << c.text;
  }
}

}  // namespace
