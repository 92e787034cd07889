/*
 * Checks the hex text helpers in both directions: integers to fixed-width or compact digit
 * strings, byte ranges to joined or spaced pairs, single digits and letters to and from values,
 * and hex text back to a byte array. Refusals are checked by catching exc::exc_base_t and
 * comparing its whole message, so a change to a message or to its --tr: context line fails these
 * tests.
 */
#include "text/hex_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "exc/exc_base.h"

namespace {

// to_hex pads to two digits per byte of the type. to_hex_compact drops whole leading zero bytes
// but keeps at least one, so 0x00012345 keeps its 01 pair and 0 gives 00. Signed values are
// written as their bit pattern, so int16_t -128 gives the same text as uint16_t 0xFF80.
TEST(HexText, IntegerWidthsAndCompactForms) {
  EXPECT_EQ("00001234", util::to_hex(std::uint32_t{0x1234}));
  EXPECT_EQ("1234", util::to_hex_compact(std::uint32_t{0x1234}));
  EXPECT_EQ("012345", util::to_hex_compact(std::uint32_t{0x00012345}));
  EXPECT_EQ("00", util::to_hex_compact(std::uint32_t{0}));
  EXPECT_EQ("0a000000", util::to_hex_compact(std::uint32_t{0x0A000000}));
  EXPECT_EQ("0a12", util::to_hex_compact(std::uint16_t{0x0A12}));
  EXPECT_EQ("12", util::to_hex_compact(std::uint16_t{0x0012}));
  EXPECT_EQ("05", util::to_hex_compact(std::uint8_t{0x05}));
  EXPECT_EQ("0000000000000001", util::to_hex(std::uint64_t{1}));
  EXPECT_EQ("01", util::to_hex_compact(std::uint64_t{1}));
  EXPECT_EQ("ffffffff", util::to_hex(std::int32_t{-1}));
  EXPECT_EQ(util::to_hex(std::uint16_t{0xFF80}), util::to_hex(std::int16_t{-128}));
  EXPECT_EQ("80", util::to_hex(std::int8_t{-128}));
}

TEST(HexText, ByteRanges) {
  const unsigned char bytes[] = {0x00, 0xAB, 0x10};
  // A zero count gives an empty string even with a valid pointer. Pairs are joined by single
  // spaces, with none at the end.
  EXPECT_EQ("00 ab 10", util::to_hex_spaced(3, bytes));
  EXPECT_EQ("", util::to_hex_spaced(0, bytes));
  EXPECT_EQ("00ab10", util::bytes_to_hex(3, bytes));
  EXPECT_EQ("00ab10", util::bytes_to_hex(bytes, bytes + 3));
  EXPECT_EQ("7f", util::byte_to_hex(0x7F));
}

TEST(HexText, DigitAndLetterRefusals) {
  EXPECT_EQ("f", util::hex_digit(15));
  try {
    util::hex_digit(16);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ("Unable to convert numeric to hex digit: [16].", e.what());
  }
  EXPECT_EQ(11, util::hex_letter_to_digit('b'));
  EXPECT_EQ(11, util::hex_letter_to_digit('B'));
  try {
    util::hex_letter_to_digit('g');
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ("Cannot convert letter 'g' to digit.", e.what());
  }
}

TEST(HexText, HexToByteArray) {
  const auto bytes = util::hex_to_byte_array("00aBfF");
  ASSERT_EQ(3U, bytes->size());
  EXPECT_EQ('\x00', (*bytes)[0]);
  EXPECT_EQ('\xAB', (*bytes)[1]);
  EXPECT_EQ('\xFF', (*bytes)[2]);
  EXPECT_TRUE(util::hex_to_byte_array("")->empty());

  struct Case {
    std::string text;
    std::string what;
  };
  // Odd length is refused before any character is read. A bad letter's message gets a --tr: line
  // that names the whole input. 0x12 fails on the x, so no 0x prefix is accepted.
  const Case refused[] = {
      {"abc",
       "Invalid length of the data.\n"
       "--tr:Failed to convert string to binary array, specified string: 'abc'."},
      {"zz",
       "Cannot convert letter 'z' to digit.\n"
       "--tr:Failed to convert string to binary array, specified string: 'zz'."},
      {"0x12",
       "Cannot convert letter 'x' to digit.\n"
       "--tr:Failed to convert string to binary array, specified string: '0x12'."},
  };
  for (const auto& c : refused) {
    try {
      util::hex_to_byte_array(c.text);
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const exc::exc_base_t& e) {
      EXPECT_EQ(c.what, e.what());
    }
  }
}

TEST(HexText, IsHexString) {
  EXPECT_FALSE(util::is_hex_string(L""));
  EXPECT_TRUE(util::is_hex_string(L"DeadBeef01"));
  EXPECT_FALSE(util::is_hex_string(L"0x12"));
  EXPECT_FALSE(util::is_hex_string(L"ab\u00e9"));
}

}  // namespace
