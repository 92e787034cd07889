/*
 * Pins down the text that util::format_argument produces for each kind of argument. Integers and
 * truth values come out in decimal and as true/false, floating point like %g, and narrow text as
 * is. Wide text is converted to UTF-8, and durations are written as a day count and clock fields.
 * boost::optional and filesystem paths have their own forms, and any other type prints its
 * demangled type name. The tests also cover the error text when a type name cannot be demangled,
 * and the as_string and cstr_to_string accessors.
 */
#include "text/format_argument.h"

#include <gtest/gtest.h>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>

#include <chrono>
#include <climits>
#include <ctime>
#include <string>
#include <typeinfo>
#include <vector>

#include "text/utf8_string.h"

using namespace std::chrono_literals;

TEST(FormatArgument, IntegersAndTruthValuesInDecimal) {
  EXPECT_EQ(util::format_argument(true), "true");
  EXPECT_EQ(util::format_argument(false), "false");
  EXPECT_EQ(util::format_argument(-1), "-1");
  EXPECT_EQ(util::format_argument(4294967295u), "4294967295");
  // Character-sized integers print as numbers, not as characters.
  EXPECT_EQ(util::format_argument(static_cast<unsigned char>(65)), "65");
  EXPECT_EQ(util::format_argument(static_cast<unsigned short>(65535)), "65535");
  // The expected texts hold where long is 64 bits.
  EXPECT_EQ(util::format_argument(LONG_MIN), "-9223372036854775808");
  EXPECT_EQ(util::format_argument(ULONG_MAX), "18446744073709551615");
}

TEST(FormatArgument, FloatingPointLikePercentG) {
  EXPECT_EQ(util::format_argument(0.1), "0.1");
  EXPECT_EQ(util::format_argument(3.0), "3");
  // Six significant digits are kept, and the exponent has at least two digits, as printf's %g
  // writes it.
  EXPECT_EQ(util::format_argument(1234567.0), "1.23457e+06");
  EXPECT_EQ(util::format_argument(1e-5), "1e-05");
  // A float is written with the same six digits, so its binary error beyond them does not show.
  EXPECT_EQ(util::format_argument(0.1f), "0.1");
}

TEST(FormatArgument, NarrowText) {
  // A std::string keeps embedded zero bytes, while the char arrays below stop at their first zero.
  EXPECT_EQ(util::format_argument(std::string("a\0b", 3)), std::string("a\0b", 3));
  const char* null_text = nullptr;
  EXPECT_EQ(util::format_argument(null_text), "");
  char buffer[8] = "ab\0cd";
  EXPECT_EQ(util::format_argument(buffer), "ab");
  const char unterminated[3] = {'a', 'b', 'c'};
  // A const array with no zero in it is read for its full extent of three characters.
  EXPECT_EQ(util::format_argument(unterminated), "abc");
  EXPECT_EQ(util::format_argument(CUtf8String("h\xC3\xA9llo")), "h\xC3\xA9llo");
}

TEST(FormatArgument, WideTextAsUtf8) {
  // 0xE9 is é, which becomes the two UTF-8 bytes C3 A9.
  const std::wstring wide = {0x48, 0xE9};
  EXPECT_EQ(util::format_argument(wide), "\x48\xC3\xA9");
  EXPECT_EQ(util::format_argument(wide.c_str()), "\x48\xC3\xA9");
  // A view that starts partway into the string converts only its own characters.
  EXPECT_EQ(util::format_argument(std::wstring_view(wide).substr(1)), "\xC3\xA9");
  const wchar_t* null_text = nullptr;
  EXPECT_EQ(util::format_argument(null_text), "");
  // U+20AC takes three UTF-8 bytes.
  EXPECT_EQ(util::format_argument(L"x\x20AC"), "x\xE2\x82\xAC");
}

TEST(FormatArgument, DurationsInClockForm) {
  struct Case {
    std::chrono::nanoseconds duration;
    std::string expected;
  };
  // The form is an optional "Nd " day count, then hours, minutes, seconds and three digits of
  // milliseconds. Leftover nanoseconds are truncated, not rounded, so 999ns shows zero. For
  // example, 90061001 ms is 1 day, 1 h, 1 min, 1 s and 1 ms.
  const std::vector<Case> cases = {
      {5s, "00:00:05.000"},
      {0ns, "00:00:00.000"},
      {999ns, "00:00:00.000"},
      {86399999ms, "23:59:59.999"},
      {24h, "1d 00:00:00.000"},
      {90061001ms, "1d 01:01:01.001"},
      {1500ms, "00:00:01.500"},
      // Negative durations: the sign and the form of the magnitude.
      {-5s, "-00:00:05.000"},
      {-999ns, "-00:00:00.000"},
      {-90061001ms, "-1d 01:01:01.001"},
      {std::chrono::nanoseconds(LLONG_MIN), "-106751d 23:47:16.854"},
  };
  // Negative values print a minus sign before the magnitude's form. This holds even for the most
  // negative count, whose magnitude does not fit in a positive nanoseconds value.
  for (const Case& c : cases) {
    EXPECT_EQ(util::format_argument(c.duration), c.expected) << c.duration.count() << " ns";
  }
  // Other duration types are read as their nanosecond count.
  EXPECT_EQ(util::format_argument(std::chrono::milliseconds(90061001)), "1d 01:01:01.001");
}

TEST(FormatArgument, OptionalValues) {
  // An empty optional prints "undefined", and a filled one prints its value's text with no extra
  // marks.
  EXPECT_EQ(util::format_argument(boost::optional<unsigned int>()), "undefined");
  EXPECT_EQ(util::format_argument(boost::optional<unsigned int>(7)), "7");
  EXPECT_EQ(util::format_argument(boost::optional<std::string>("x")), "x");
}

TEST(FormatArgument, PathsInTheirQuotedStreamForm) {
  const std::string text = util::format_argument(boost::filesystem::path("/tmp/a&b"));
  // The stream form puts the path in quotes and escapes & and the quote mark with a leading &, so
  // "/tmp/a&b" grows to 11 characters.
  EXPECT_EQ(text, "\"/tmp/a&&b\"");
  EXPECT_EQ(text.size(), 11u);
  EXPECT_EQ(util::format_argument(boost::filesystem::path("/tmp/\"q\"")), "\"/tmp/&\"q&\"\"");
}

TEST(FormatArgument, OtherTypesPrintTheirTypeName) {
  // Even with a stream output operator, which would print the address.
  EXPECT_EQ(util::format_argument(boost::shared_ptr<tm>()), "boost::shared_ptr<tm>");
  // The demangled name includes default template arguments such as the allocator.
  EXPECT_EQ(util::format_argument(std::vector<int>()), "std::vector<int, std::allocator<int> >");
}

TEST(FormatArgument, TypeNameThatCannotBeDemangledGivesTheErrorText) {
  // A type_info built from text that is not a valid mangled name makes demangling fail.
  struct undemanglable_t : std::type_info {
    undemanglable_t() : std::type_info("$not a mangled name") {}
  };
  // The failure comes back as bracketed text instead of being thrown.
  EXPECT_EQ(util::detail::format_type_name_argument(undemanglable_t()),
            "[Cannot format argument. Exception: Type name demangling failed]");
}

TEST(FormatArgument, TextAccessors) {
  const std::string text = "abc";
  // The address check shows that as_string on a std::string returns a reference to the same
  // object.
  EXPECT_EQ(&util::as_string(text), &text);
  EXPECT_EQ(util::cstr_to_string(nullptr), "");
  EXPECT_EQ(util::cstr_to_string("ab"), "ab");
  EXPECT_EQ(util::as_string(std::string_view("abc", 2)), "ab");
  EXPECT_EQ(util::as_string(static_cast<const wchar_t*>(nullptr)), "");
  // U+1F600 becomes four UTF-8 bytes.
  EXPECT_EQ(util::as_string(std::wstring(L"\x1F600")), "\xF0\x9F\x98\x80");
  EXPECT_EQ(util::as_string(std::wstring_view(L"ab", 1)), "a");
}
