/*
 * Tests conversions between UTF-8 bytes, wide strings of whole code points, UTF-16 units and raw
 * byte arrays. utf8_to_unicode checks only the byte shape of each sequence and throws a runtime
 * exception that quotes the source, while its nothrow twin returns an error text instead. The
 * UTF-16 and wide-string converters are stricter, and their failures surface as short fixed
 * messages.
 */
#include "text/utf8_decoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exc/runtime_exc.h"
#include "support/what_of.h"

namespace {

// The full what() text is this prefix, then the source bytes unchanged, then "].".
const std::string kDecodeFailed =
    "Multibyte UTF8 string cannot be converted to unicode string. Source string: [";

TEST(Utf8ToUnicode, DecodesWellFormedAndShapeOnlyLenientForms) {
  struct Case {
    std::string utf8;
    std::wstring expected;
  };
  // Each expected element holds a whole code point, so U+1F600 stays one element. The embedded NUL
  // survives because the source string is built with an explicit length of 3.
  const Case cases[] = {
      {"", L""},
      {"A\xC3\xA9", std::wstring{0x41, 0xE9}},
      {"\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},
      {"\xE2\x82\xAC", std::wstring(1, static_cast<wchar_t>(0x20AC))},
      {std::string("a\0b", 3), std::wstring{L'a', 0, L'b'}},
      // Only the shape is tested: overlong, surrogate and beyond-U+10FFFF forms decode arithmetically.
      {"\xC0\x80", std::wstring(1, static_cast<wchar_t>(0))},
      {"\xED\xA0\x80", std::wstring(1, static_cast<wchar_t>(0xD800))},
      {"\xF4\x90\x80\x80", std::wstring(1, static_cast<wchar_t>(0x110000))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, util::utf8_to_unicode(c.utf8)) << c.utf8;
  }
}

TEST(Utf8ToUnicode, MalformedShapesThrowNamingTheSource) {
  // "\x80" and "abc" are adjacent literals that join into one string, "\x80abc", which starts with
  // a continuation byte. The other entries are a truncated lead byte, a lead byte followed by
  // ASCII, and a five-byte lead byte.
  const std::string refused[] = {"\xC3",
                                 "\xE2\x82",
                                 "\x80"
                                 "abc",
                                 "\xC3\x41",
                                 "\xF8\x88\x80\x80\x80",
                                 "ok \xC3"};
  for (const auto& text : refused) {
    try {
      util::utf8_to_unicode(text);
      // This line is reached only when no exception was thrown; an exception of another type
      // escapes and fails the test.
      ADD_FAILURE() << "no exception for " << text;
    } catch (const exc::runtime_exc_t& e) {
      EXPECT_EQ(kDecodeFailed + text + "].", e.what());
    }
  }
}

TEST(Utf8ToUnicode, NothrowTwinShowsTheRawBytes) {
  // On failure the nothrow form returns a wide message with the raw input; valid input decodes
  // normally.
  EXPECT_EQ(L"UTF8 -> UTF16 failed. Raw: <3", util::utf8_to_unicode_nothrow("\xC3"));
  EXPECT_EQ(L"UTF8 -> UTF16 failed. Raw: 41??", util::utf8_to_unicode_nothrow("A\xFF"));
  EXPECT_EQ(L"ok", util::utf8_to_unicode_nothrow("ok"));
}

TEST(Utf16, SurrogatePairsBothWays) {
  // Worked pair: 0x1F600 - 0x10000 = 0xF600; 0xD800 + (0xF600 >> 10) = 0xD83D and 0xDC00 + (0xF600
  // & 0x3FF) = 0xDE00.
  EXPECT_EQ(std::u16string({0xD83D, 0xDE00}),
            util::unicode_to_utf16(std::wstring(1, static_cast<wchar_t>(0x1F600))));
  EXPECT_EQ(std::u16string(u"A\u00e9"), util::unicode_to_utf16(L"A\u00e9"));
  EXPECT_EQ(std::wstring(1, static_cast<wchar_t>(0x1F600)),
            util::utf16_to_unicode(std::u16string({0xD83D, 0xDE00})));
}

TEST(Utf16, LibraryExceptionsReachTheCaller) {
  // A lone low surrogate, a high surrogate followed by a non-surrogate, and a high surrogate at
  // the end are all refused when decoding. Encoding refuses surrogate code points and values above
  // 0x10FFFF.
  EXPECT_EQ("Invalid UTF-16", what_of([] { util::utf16_to_unicode(std::u16string(1, 0xDC00)); }));
  EXPECT_EQ("Invalid UTF-16", what_of([] { util::utf16_to_unicode(std::u16string({0xD800, 0x41})); }));
  EXPECT_EQ("Invalid UTF-16", what_of([] { util::utf16_to_unicode(std::u16string(1, 0xD800)); }));
  EXPECT_EQ("Invalid code point",
            what_of([] { util::unicode_to_utf16(std::wstring(1, static_cast<wchar_t>(0xD800))); }));
  EXPECT_EQ("Invalid code point",
            what_of([] { util::unicode_to_utf16(std::wstring(1, static_cast<wchar_t>(0x110000))); }));
}

TEST(WstringToUtf8, ElementsAreUtf16Units) {
  // The wide elements are read as UTF-16 units, so the pair forms one four-byte sequence.
  EXPECT_EQ("\xF0\x9F\x98\x80", util::wstring_to_utf8(std::wstring{0xD83D, 0xDE00}));
  // An element above 0xFFFF keeps only its low 16 bits: U+1F600 becomes U+F600.
  EXPECT_EQ("\xEF\x98\x80", util::wstring_to_utf8(std::wstring(1, static_cast<wchar_t>(0x1F600))));
  EXPECT_EQ("Invalid UTF-16", what_of([] { util::wstring_to_utf8(std::wstring(1, 0xDC00)); }));
}

TEST(Utf8ToWstring, GivesUtf16UnitsAndTheLibraryTexts) {
  // Unlike utf8_to_unicode, this path refuses the overlong and surrogate forms, and it reports a
  // truncated sequence as "Not enough space".
  EXPECT_EQ((std::wstring{0xD83D, 0xDE00}), util::utf8_to_wstring("\xF0\x9F\x98\x80"));
  EXPECT_EQ(L"A\u00e9", util::utf8_to_wstring("A\xC3\xA9"));
  EXPECT_EQ("Invalid UTF-8", what_of([] { util::utf8_to_wstring("\x80"); }));
  EXPECT_EQ("Invalid UTF-8", what_of([] { util::utf8_to_wstring("\xC0\x80"); }));
  EXPECT_EQ("Invalid code point", what_of([] { util::utf8_to_wstring("\xED\xA0\x80"); }));
  EXPECT_EQ("Not enough space", what_of([] { util::utf8_to_wstring("\xE2\x82"); }));
}

TEST(WstringToByteArray, FourHostOrderBytesPerElement) {
  // Even an empty input returns a non-null array, since the result is dereferenced.
  EXPECT_TRUE(util::wstring_to_byte_array(L"")->empty());
  // Each element is copied as sizeof(wchar_t) bytes in host order: two elements give 8 bytes here,
  // and memcpy restores both values.
  const auto bytes = util::wstring_to_byte_array(std::wstring{0x41, 0x1F600});
  ASSERT_EQ(8U, bytes->size());
  wchar_t back[2] = {};
  std::memcpy(back, bytes->data(), sizeof(back));
  EXPECT_EQ(0x41, back[0]);
  EXPECT_EQ(0x1F600, back[1]);
}

}  // namespace
