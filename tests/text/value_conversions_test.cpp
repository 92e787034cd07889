/*
 * Tests checked_cast, string-to-value conversion and several value-to-text helpers. checked_cast
 * throws a stack-carrying exception whose message gives the source and target types as the
 * compiler's short type names (i for int, h for unsigned char) and the value. convert_from_string
 * reads an integer at full width first and then narrows it through checked_cast, so an
 * out-of-range text is refused rather than truncated. A refused conversion leaves the target and
 * errno unchanged. The formatting tests pin down the rounding, list joining and area-name mapping.
 */
#include "text/value_conversions.h"

#include <gtest/gtest.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "exc/exc_base.h"
#include "exc/runtime_exc_with_stack.h"
#include "support/what_of.h"
#include "text/checked_cast.h"
#include "text/guid.h"

namespace {

// The cast exception carries the call stack, which is a bare "Stack:" trace entry on this platform.
std::string cast_failure(const std::string& message) { return message + "\n--tr:Stack:"; }

TEST(CheckedCast, ReturnsWhatFitsAndRefusesTheRest) {
  EXPECT_EQ(255, util::checked_cast<unsigned char>(255));
  EXPECT_EQ(-32768, util::checked_cast<short>(-32768));
  EXPECT_EQ(1.5f, util::checked_cast<float>(1.5f));

  struct Case {
    std::function<void()> call;
    std::string message;
  };
  // Each range is checked in both directions. NaN is refused even when the source and target are
  // the same type, as in float to float.
  const Case cases[] = {
      {[] { util::checked_cast<unsigned char>(256); }, "Unable to cast value from [i] to [h]. Value: [256]"},
      {[] { util::checked_cast<unsigned char>(-1); }, "Unable to cast value from [i] to [h]. Value: [-1]"},
      {[] { util::checked_cast<unsigned short>(70000U); },
       "Unable to cast value from [j] to [t]. Value: [70000]"},
      {[] { util::checked_cast<int>(2147483648UL); },
       "Unable to cast value from [m] to [i]. Value: [2147483648]"},
      {[] { util::checked_cast<unsigned int>(-1L); }, "Unable to cast value from [l] to [j]. Value: [-1]"},
      {[] { util::checked_cast<float>(std::numeric_limits<float>::quiet_NaN()); },
       "Unable to cast value from [f] to [f]. Value: [nan]"},
      {[] { util::checked_cast<double>(std::numeric_limits<double>::quiet_NaN()); },
       "Unable to cast value from [d] to [d]. Value: [nan]"},
      {[] { util::checked_cast<boost::gregorian::greg_year>(70000UL); },
       "Unable to cast value from [m] to [N5boost9gregorian9greg_yearE]. Value: [70000]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cast_failure(c.message), what_of(c.call));
  }
  // 70000 fails checked_cast itself, but 20000 passes it and is then refused by greg_year's own
  // range check, which throws std::out_of_range.
  EXPECT_EQ(2024, util::checked_cast<boost::gregorian::greg_year>(2024UL));
  EXPECT_THROW(util::checked_cast<boost::gregorian::greg_year>(20000UL), std::out_of_range);
}

TEST(CheckedCast, ThrowsTheStackCarryingExceptionAndKeepsErrno) {
  // errno is set beforehand so the check after the throw shows that the failure path does not
  // change it.
  errno = 2;
  EXPECT_THROW(util::checked_cast<unsigned char>(300), exc::CRuntimeExcWithStack);
  EXPECT_EQ(2, errno);
}

// The target and errno are seeded and must both hold their seeded values after the exception, and
// the what() text must match exactly.
template <typename T>
void expect_refused(const std::string& text, T initial, const std::string& what) {
  T out = initial;
  errno = 5;
  EXPECT_EQ(what, what_of([&] { util::convert_from_string(text, out); })) << text;
  EXPECT_EQ(initial, out) << text;
  EXPECT_EQ(5, errno) << text;
}

TEST(ConvertFromString, NarrowIntegersAreCheckedOnTheFullReading) {
  int i = 0;
  // Leading spaces are skipped and reading stops at the first non-digit, so " -12x" gives -12.
  util::convert_from_string(" -12x", i);
  EXPECT_EQ(-12, i);
  unsigned short us = 0;
  util::convert_from_string("65535", us);
  EXPECT_EQ(65535, us);
  unsigned char uc = 0;
  util::convert_from_string("255", uc);
  EXPECT_EQ(255, uc);
  std::int64_t wide = 7;
  // For a 64-bit target, text with no digits yields 0 instead of throwing, while an empty string
  // still throws (see below).
  util::convert_from_string("abc", wide);
  EXPECT_EQ(0, wide);

  // The message shows the width the text was read at: short is read through int, and unsigned char
  // through unsigned int.
  expect_refused<short>("40000", 1, cast_failure("Unable to cast value from [i] to [s]. Value: [40000]"));
  expect_refused<unsigned char>("300", 1, cast_failure("Unable to cast value from [j] to [h]. Value: [300]"));
  // 2^32 + 5: refused, never read as its low 32 bits (5).
  expect_refused<int>("4294967301", 1,
                      cast_failure("Unable to cast value from [l] to [i]. Value: [4294967301]"));
  // For short, the message still names int as the target, because the long reading is first cast
  // to int and that step already fails.
  expect_refused<short>("4294967301", 1,
                        cast_failure("Unable to cast value from [l] to [i]. Value: [4294967301]"));
  expect_refused<unsigned int>("4294967297", 1,
                               cast_failure("Unable to cast value from [m] to [j]. Value: [4294967297]"));
  expect_refused<unsigned short>("4294967297", 1,
                                 cast_failure("Unable to cast value from [m] to [j]. Value: [4294967297]"));
  // Narrow targets refuse text with no digits, unlike the 64-bit case above.
  expect_refused<int>("abc", 1, "Cannot convert string value to signed integer. Given string: [abc].");
  expect_refused<unsigned int>("", 1, "Cannot convert string value to unsigned integer. Given string: [].");
  expect_refused<std::int64_t>("", 1, "Cannot convert string value to signed integer. Given string: [].");
}

TEST(ConvertFromString, OtherTypes) {
  std::string s;
  util::convert_from_string("text", s);
  EXPECT_EQ("text", s);
  bool b = true;
  // The capitalised "False" is still read as false.
  util::convert_from_string("False", b);
  EXPECT_FALSE(b);
  std::uint64_t u = 9;
  util::convert_from_string("none", u);
  EXPECT_EQ(0U, u);
  double d = 0;
  util::convert_from_string("2.5e1", d);
  EXPECT_EQ(25.0, d);
  float f = 1;
  // Unreadable text leaves 0, not the seeded 1.
  util::convert_from_string("x", f);
  EXPECT_EQ(0.0f, f);

  GUID guid;
  util::convert_from_string("{00112233-4455-6677-8899-aabbccddeeff}", guid);
  // The GUID round-trips through its braced, lowercase, hyphenated form.
  EXPECT_EQ("{00112233-4455-6677-8899-aabbccddeeff}", util::to_string(guid));
  const GUID before = guid;
  // A failed GUID parse throws and keeps the previous value.
  EXPECT_THROW(util::convert_from_string("nope", guid), exc::exc_base_t);
  EXPECT_EQ(before, guid);

  boost::shared_ptr<cnt::array_t<char>> bytes;
  // Hex text becomes one byte per two digits and prints as space-separated pairs.
  util::convert_from_string("0aff", bytes);
  ASSERT_TRUE(bytes);
  EXPECT_EQ("0a ff", util::to_string(bytes));
  EXPECT_EQ("0a ff", util::to_string(*bytes));
  const auto held = bytes;
  // An odd digit count is refused, and the pointer keeps the same array.
  EXPECT_THROW(util::convert_from_string("0", bytes), exc::exc_base_t);
  EXPECT_EQ(held, bytes);
}

TEST(ValueToText, FloatToStringRoundsHalfUpThenPrintsAsG) {
  struct Case {
    double value;
    unsigned int decimals;
    std::string expected;
  };
  const Case cases[] = {
      {2.5, 0, "2.5"},           {1.25, 1, "1.3"},       {-1.25, 1, "-1.2"},   {1.005, 2, "1"},
      {123456.789, 2, "123457"}, {std::nan(""), 3, "0"}, {1e300, 5, "1e+300"}, {0.0001234, 6, "0.000123"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, util::float_to_string(c.value, c.decimals)) << c.value << " " << c.decimals;
  }
  EXPECT_EQ("0.5", util::float_to_string(0.5f, 1));
}

TEST(ValueToText, SmallTexts) {
  EXPECT_EQ("true", util::to_string(true));
  EXPECT_EQ("false", util::to_string(false));
  EXPECT_EQ("18446744073709551615", util::ulong_to_string(std::numeric_limits<unsigned long>::max()));
  // An empty array and a null pointer both give an empty string.
  EXPECT_EQ("", util::to_string(cnt::array_t<char>()));
  EXPECT_EQ("", util::to_string(boost::shared_ptr<cnt::array_t<char>>()));
}

TEST(ValueToText, FormatList) {
  EXPECT_EQ("a, b", util::format_list(std::vector<std::string>{"a", "b"}, false));
  EXPECT_EQ("{a}, {b}", util::format_list(std::vector<std::string>{"a", "b"}, true));
  EXPECT_EQ("", util::format_list(std::vector<std::string>{}, true));
  // A set iterates in sorted order, so "b", "a" comes out as "a, b"; wide items are printed as
  // narrow text.
  EXPECT_EQ("a, b", util::format_list(std::set<std::string>{"b", "a"}, false));
  EXPECT_EQ("{a}, {b}", util::format_list(std::vector<std::wstring>{L"a", L"b"}, true));
}

TEST(ValueToText, AreaTypeNames) {
  EXPECT_EQ("DataBlockArea", util::area_type_name(1));
  EXPECT_EQ("SparseDataArea", util::area_type_name(2));
  EXPECT_EQ("UnchangedArea", util::area_type_name(3));
  EXPECT_EQ("ErrorArea", util::area_type_name(4));
  // Codes outside 1 to 4 throw with the code in brackets.
  EXPECT_EQ("Unknown area type: [0]", what_of([] { util::area_type_name(0); }));
  EXPECT_EQ("Unknown area type: [5]", what_of([] { util::area_type_name(5); }));
}

}  // namespace
