/*
 * Specifies util::format_positional, which replaces %N with the Nth argument, counting from 1. Any
 * other % sequence is written back from the number that was read, so leading zeros and a plus sign
 * vanish. A minus sign or an overlong number shows as the largest 64-bit unsigned value. The
 * format ends at its first zero character.
 */
#include "text/format_positional.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FormatPositional, FillsNumberedPlaceholders) {
  struct Case {
    std::string format;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {"/etc/oskel/%1", {"oskel.ini"}, "/etc/oskel/oskel.ini"},
      {"%1.%2.%3.%4", {"1", "2", "3", "4"}, "1.2.3.4"},
      {"%2 %1", {"a", "b"}, "b a"},
      {"%1%1", {"x"}, "xx"},
      {"%10", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
      {"%+1", {"x"}, "x"},
      {"[%1]", {"50%1"}, "[50%1]"},
      {"", {"x"}, ""},
      {"no placeholder", {}, "no placeholder"},
  };
  // Inserted text is not scanned again, so "50%1" appears as is.
  for (const Case& c : cases) EXPECT_EQ(c.expected, util::format_positional(c.format, c.args)) << c.format;
}

TEST(FormatPositional, WritesOtherPercentSequencesBackFromTheirValue) {
  struct Case {
    std::string format;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {"100%", {}, "100%"},
      {"%", {"x"}, "%"},
      {"%%1", {"x"}, "%x"},
      {"%a", {"x"}, "%a"},
      {"% 1", {"x"}, "% 1"},
      {"%3", {"a", "b"}, "%3"},
      {"%1", {}, "%1"},
      {"%0", {"x"}, "%0"},
      {"%007", {"a", "b"}, "%7"},
      {"%+9", {}, "%9"},
      {"%-1", {"x"}, "%18446744073709551615"},
      {"%-", {}, "%0"},
      {"%-x", {}, "%0x"},
      {"%99999999999999999999", {"x"}, "%18446744073709551615"},
      {"%1x", {"a"}, "ax"},
      {"%0x10", {"a"}, "%0x10"},
  };
  // Zero, or a number past the argument count, is not replaced. A bare % with no sign or digits
  // stays as it is. After a sign, the value read (0 if no digits follow) is written after the %,
  // and the rest of the text follows unchanged.
  for (const Case& c : cases) EXPECT_EQ(c.expected, util::format_positional(c.format, c.args)) << c.format;
}

TEST(FormatPositional, StopsAtTheFirstZeroCharacter) {
  // Everything after the zero is ignored, including further placeholders.
  EXPECT_EQ("a x", util::format_positional(std::string("a %1\0%1 b", 9), {"x"}));
  EXPECT_EQ("ab", util::format_positional(std::string("ab\0%1", 5), {"x"}));
}

}  // namespace
