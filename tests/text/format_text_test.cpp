/*
 * Compares the narrow and wide forms of util::format_text, which fill %N placeholders from a list
 * of arguments. The narrow form leaves any unfilled % sequence exactly as written. The wide form
 * rewrites it from the number it read, dropping leading zeros and spaces and capping an overlong
 * number at the largest signed 64-bit value. The tests also cover views with explicit lengths, the
 * wide format's stop at a zero, and the variadic front ends.
 */
#include "text/format_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::string format;
  std::vector<std::string> args;
  std::string narrow;
  std::string wide;  // as UTF-8 of ASCII; the same as narrow unless the forms differ
};

// Widens by copying each char as one wide code unit, which is only right for ASCII.
std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::vector<std::wstring> widen(const std::vector<std::string>& ascii) {
  std::vector<std::wstring> wide;
  for (const std::string& text : ascii) wide.push_back(widen(text));
  return wide;
}

// Returns "a", "b", and so on, as many single letters as asked for.
std::vector<std::string> letters(int count) {
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(std::string(1, static_cast<char>('a' + i)));
  return args;
}

}  // namespace

TEST(FormatText, NarrowAndWideForms) {
  // %10 picks the tenth of twelve arguments but stays literal when there are only nine. Argument
  // texts are not scanned again.
  const std::vector<Case> cases = {
      {"Copied %1 of %2 files", {"3", "7"}, "Copied 3 of 7 files", ""},
      {"%2-%1", {"a", "b"}, "b-a", ""},
      {"%1%1", {"x"}, "xx", ""},
      {"%10", letters(12), "j", ""},
      {"%10", letters(9), "%10", ""},
      {"%0 %-1 %3", {"a", "b"}, "%0 %-1 %3", ""},
      {"% 1|%+1", {"x"}, "x|x", ""},
      {"%05", {"a", "b"}, "%05", "%5"},
      {"%-01", {"x"}, "%-01", "%-1"},
      {"% 7", {"x"}, "% 7", "%7"},
      {"%99999999999999999999", {"x"}, "%99999999999999999999", "%9223372036854775807"},
      {"100%", {"x"}, "100%", ""},
      {"%%", {"x"}, "%%", ""},
      {"%%1", {"x"}, "%x", ""},
      {"%a {}", {"x"}, "%a {}", ""},
      {"", {"x"}, "", ""},
      {"[%1]", {""}, "[]", ""},
      {"%1 %2", {"%2", "y"}, "%2 y", ""},
      // Without arguments the narrow form keeps everything; the wide one still rewrites.
      {"%1 %05 % 2 100%", {}, "%1 %05 % 2 100%", "%1 %5 %2 100%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::format_text(c.format, c.args), c.narrow) << "format: " << c.format;
    // An empty wide field means the wide result equals the narrow one.
    const std::string wide_expected = c.wide.empty() ? c.narrow : c.wide;
    EXPECT_EQ(util::format_text(widen(c.format), widen(c.args)), widen(wide_expected))
        << "format: " << c.format;
  }
}

TEST(FormatText, NarrowViewEndsAtItsLength) {
  const char memory[] = "%12";
  // The view covers only "%1", so the format ends before the "2" and the first argument is chosen.
  const util::FormatArg format(memory, 2);
  std::vector<util::FormatArg> args;
  const std::vector<std::string> texts = letters(12);
  for (const std::string& text : texts) args.emplace_back(text);
  EXPECT_EQ(util::format_text(format, args), "a");
  // An argument view is inserted with its length, not up to a zero.
  EXPECT_EQ(util::format_text("[%1]", util::FormatArg("abc", 2)), "[ab]");
}

TEST(FormatText, WideFormatEndsAtItsFirstZero) {
  // The string holds five characters, but formatting stops at the zero, so only the first %1 is
  // filled.
  EXPECT_EQ(util::format_text(std::wstring(L"%1\0%1", 5), std::vector<std::wstring>{L"x"}), L"x");
}

TEST(FormatText, FrontEnds) {
  // Arguments of different narrow text types can be mixed in one call.
  const std::string user = "root";
  EXPECT_EQ(util::format_text("User %1 in %2 (%3)", user, "/etc", std::string_view("view")),
            "User root in /etc (view)");
  EXPECT_EQ(util::format_text(std::string("%2%1"), "a", user), "roota");
  const char* null_text = nullptr;
  EXPECT_EQ(util::format_text("[%1]", null_text), "[]");
  EXPECT_EQ(util::format_text(L"%7%6%5%4%3%2%1", L"a", L"b", L"c", L"d", L"e", L"f", std::wstring(L"g")),
            L"gfedcba");
}
