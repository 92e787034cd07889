#include "text/str.h"

#include <gtest/gtest.h>

#include <boost/optional/bad_optional_access.hpp>

#include "exc/exc_base.h"

namespace {

TEST(StrT, DefaultValueGivesEmptyTextInBothForms) {
  const util::str_t value;
  EXPECT_EQ("", value.get_utf8());
  EXPECT_EQ(L"", value.get_utf16());
  EXPECT_EQ("", value.utf8_copy());
}

TEST(StrT, Utf8FormIsDecodedOnceAndKept) {
  const std::string cafe("\x63\x61\x66\xC3\xA9");
  const util::str_t value(cafe);
  EXPECT_EQ(std::wstring(L"caf\u00E9"), value.get_utf16());
  const std::wstring* first = &value.get_utf16();
  EXPECT_EQ(first, &value.get_utf16());
  EXPECT_EQ(cafe, value.get_utf8());
}

TEST(StrT, WideFormIsEncodedToUtf8) {
  const util::str_t value(std::wstring(L"x\u00E9"));
  EXPECT_EQ("x\xC3\xA9", value.get_utf8());
  EXPECT_EQ("x\xC3\xA9", value.utf8_copy());
}

TEST(StrT, InvalidUtf8FailsOnlyTheWideFormAndCanBeAskedAgain) {
  const util::str_t value(std::string("\xC3"));
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      value.get_utf16();
      FAIL() << "no exception";
    } catch (const exc::exc_base_t& e) {
      const std::string text = e.what();
      EXPECT_EQ(0u, text.find("Multibyte UTF8 string cannot be converted to unicode string."));
      EXPECT_EQ("\n--tr:Failed to get Utf16 string.", text.substr(text.rfind('\n')));
    }
  }
  EXPECT_EQ("\xC3", value.get_utf8());
}

}  // namespace
