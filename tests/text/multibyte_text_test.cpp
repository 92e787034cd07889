#include "text/multibyte_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <clocale>
#include <string>

#include "exc/runtime_exc.h"

namespace {

// The conversions read the process-wide C locale; each test sets the one it needs and the fixture
// puts the previous one back. GoogleTest runs the tests of a binary one after the other.
class MultibyteText : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = std::setlocale(LC_ALL, nullptr); }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

  static void use_locale(const char* name) { ASSERT_NE(nullptr, std::setlocale(LC_ALL, name)) << name; }

 private:
  std::string saved_;
};

TEST_F(MultibyteText, Utf8LocaleConvertsBothWays) {
  use_locale("C.UTF-8");
  EXPECT_EQ("A\xC3\xA9", util::unicode_to_multibyte(L"A\u00e9"));
  EXPECT_EQ(L"A\u00e9", util::multibyte_to_unicode("A\xC3\xA9"));
  EXPECT_EQ("\xE2\x82\xAC", util::multibyte_to_utf8("\xE2\x82\xAC"));
  EXPECT_EQ("", util::unicode_to_multibyte(L""));
  EXPECT_EQ(L"", util::multibyte_to_unicode(""));
  // The C library stops at the first NUL character.
  EXPECT_EQ("ab", util::unicode_to_multibyte(std::wstring(L"ab\0cd", 5)));
}

TEST_F(MultibyteText, CLocaleRefusesNonAscii) {
  use_locale("C");
  try {
    util::unicode_to_multibyte(L"\u00e9");
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Unicode string cannot be converted to multibyte string. Failed to get buffer size. ",
                 e.what());
  }
  EXPECT_EQ("UNICODE->ANSI failed", util::unicode_to_multibyte_nothrow(L"\u00e9"));
  EXPECT_EQ("ok", util::unicode_to_multibyte_nothrow(L"ok"));

  try {
    util::multibyte_to_unicode("x\xC3\xA9");
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_EQ(
        "Multibyte string cannot be converted to unicode string. Failed to get buffer size. Source string: "
        "[x\xC3\xA9].",
        std::string(e.what()));
  }
  EXPECT_EQ(L"ANSI -> UNICODE failed.", util::multibyte_to_unicode_nothrow("x\xC3\xA9"));
  // Already UTF-8 or unreadable in this locale: handed back as it came.
  EXPECT_EQ("x\xC3\xA9", util::multibyte_to_utf8_nothrow("x\xC3\xA9"));
}

TEST_F(MultibyteText, LeadingNulFailsWithTheBufferSizeMessage) {
  use_locale("C.UTF-8");
  try {
    util::unicode_to_multibyte(std::wstring(L"\0a", 2));
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Unicode string cannot be converted to multibyte string. Failed to get buffer size. ",
                 e.what());
  }
}

TEST_F(MultibyteText, Crc32OfTheMultibyteForm) {
  use_locale("C.UTF-8");
  EXPECT_EQ(0U, util::multibyte_crc32(L""));
  EXPECT_EQ(L"0", util::multibyte_crc32_text(L""));
  const std::string utf8 = "A\xC3\xA9";
  const uLong expected =
      ::crc32(0L, reinterpret_cast<const Bytef*>(utf8.data()), static_cast<uInt>(utf8.size()));
  EXPECT_EQ(expected, util::multibyte_crc32(L"A\u00e9"));
  EXPECT_EQ(L"cbf43926", util::multibyte_crc32_text(L"123456789"));
}

}  // namespace
