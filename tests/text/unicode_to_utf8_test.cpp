/*
 * Tests that unicode_to_utf8 and its nothrow twin write each wchar_t as UTF-8 bytes by value
 * alone, with no validation. It also tests is_ascii on the edges of the 7-bit range and that
 * set_locale_from_environment reports what the C library settled on.
 */
#include "text/unicode_to_utf8.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(UnicodeToUtf8, WritesEachCodePointWithoutValidation) {
  struct Case {
    std::wstring text;
    std::string expected;
  };
  // The byte count follows the value: one byte up to 0x7F, two up to 0x7FF, three up to 0xFFFF,
  // four above. An embedded NUL passes through as an ordinary byte.
  const Case cases[] = {
      {L"", ""},
      {L"A", "\x41"},
      {std::wstring(1, 0x7F), "\x7F"},
      {std::wstring(1, 0x80), "\xC2\x80"},
      {std::wstring(1, 0xE9), "\xC3\xA9"},
      {std::wstring(1, 0x7FF), "\xDF\xBF"},
      {std::wstring(1, 0x20AC), "\xE2\x82\xAC"},
      {std::wstring(1, 0xFFFF), "\xEF\xBF\xBF"},
      {std::wstring(1, 0x1F600), "\xF0\x9F\x98\x80"},
      {std::wstring(1, 0xD800), "\xED\xA0\x80"},        // lone surrogate, as three bytes
      {std::wstring(1, 0x110000), "\xF4\x90\x80\x80"},  // beyond Unicode: low 21 bits
      {std::wstring(1, 0x1FFFFF), "\xF7\xBF\xBF\xBF"},
      {std::wstring(1, 0x7FFFFFFF), "\xF7\xBF\xBF\xBF"},  // higher bits dropped
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
      {L"x\x20AC"
       L"y",
       "x\xE2\x82\xACy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::unicode_to_utf8(c.text), c.expected)
        << "first code point " << (c.text.empty() ? 0 : c.text[0]);
    EXPECT_EQ(util::unicode_to_utf8_nothrow(c.text), c.expected);
  }
}

TEST(UnicodeToUtf8, IsAscii) {
  EXPECT_TRUE(util::is_ascii('\x00'));
  EXPECT_TRUE(util::is_ascii('\x7F'));
  EXPECT_FALSE(util::is_ascii('\x80'));
  EXPECT_FALSE(util::is_ascii('\xFF'));
}

TEST(UnicodeToUtf8, SetLocaleFromEnvironmentReturnsTheCLibraryAnswer) {
  // Runs alone on its thread; the "C" locale is put back for the other tests.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const char* name = util::set_locale_from_environment();
  const char* current = std::setlocale(LC_ALL, nullptr);
  // The call may return null, and then only the locale is put back.
  if (name != nullptr) {
    EXPECT_STREQ(name, current);
  }
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
