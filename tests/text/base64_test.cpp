/*
 * Tests the base64 encoder and decoder. It covers the standard test vectors through every entry
 * point and output container, a round trip of all 256 byte values, and line breaking with
 * separators. It also checks how the decoder handles line breaks, blanks, padding and a trailing
 * partial group, what counts as valid text, and use from static initialisers. The encode and
 * decode impl functions are templated on the output container, so the same checks run for strings,
 * byte vectors and base64_wiping_bytes_t.
 */
#include "text/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Built before main, possibly before base64.cpp's own statics: the alphabet must already be there.
const std::string g_encoded_at_start_up = util::base64_encode("foobar", 6);
// Decoded during static initialisation too, from text with one padding character.
const std::vector<unsigned char> g_decoded_at_start_up = util::base64_decode("Zm9vYmE=");

// One test vector: the raw bytes and their encoding.
struct Vector {
  std::string bytes, text;
};

// RFC 4648, section 10.
const Vector kRfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

template <class Output>
std::string encode_into(const std::string& bytes) {
  Output out(5, 'x');  // the output is cleared first
  // A line length of 0 with no final separator gives the bare encoding.
  util::base64_encode_impl(bytes.data(), bytes.size(), out, 0, "\n", false);
  return std::string(out.begin(), out.end());
}

template <class Output>
std::string decode_into(const std::string& text) {
  // Pre-filled as in encode_into, so leftover contents would show in the result.
  Output out(5, 'x');
  util::base64_decode_impl(text.data(), text.size(), out);
  return std::string(out.begin(), out.end());
}

TEST(Base64, RfcVectorsBothWaysForEveryOutputContainer) {
  for (const Vector& v : kRfcVectors) {
    const std::vector<unsigned char> bytes(v.bytes.begin(), v.bytes.end());
    EXPECT_EQ(util::base64_encode(v.bytes.data(), v.bytes.size()), v.text);
    EXPECT_EQ(util::base64_encode(bytes), v.text);
    EXPECT_EQ(util::base64_encode_string(v.bytes), v.text);
    EXPECT_EQ(encode_into<std::string>(v.bytes), v.text);
    EXPECT_EQ(encode_into<std::vector<unsigned char>>(v.bytes), v.text);
    EXPECT_EQ(encode_into<std::vector<char>>(v.bytes), v.text);
    // base64_wiping_bytes_t is used like the standard containers: built from a count and a fill,
    // then iterated.
    EXPECT_EQ(encode_into<util::base64_wiping_bytes_t>(v.bytes), v.text);

    EXPECT_EQ(util::base64_decode(v.text), bytes);
    EXPECT_EQ(util::base64_decode_string(v.text), v.bytes);
    EXPECT_EQ(decode_into<std::string>(v.text), v.bytes);
    EXPECT_EQ(decode_into<std::vector<unsigned char>>(v.text), v.bytes);
    EXPECT_EQ(decode_into<std::vector<char>>(v.text), v.bytes);
    EXPECT_EQ(decode_into<util::base64_wiping_bytes_t>(v.text), v.bytes);
  }
}

TEST(Base64, EveryByteValueSurvivesTheRoundTrip) {
  std::vector<unsigned char> bytes;
  // All 256 values, in descending order.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<unsigned char>(255 - i));
  const std::string text = util::base64_encode(bytes);
  // 256 bytes make 85 full groups of 3 with 1 byte left over, so 86 groups of 4 characters give
  // 344, the last one padded with two '='.
  EXPECT_EQ(text.size(), 344u);
  EXPECT_TRUE(util::base64_is_valid(text));
  EXPECT_EQ(util::base64_decode(text), bytes);
}

TEST(Base64, LineBreaksCountPaddingAndFinalSeparatorIsAlwaysAdded) {
  struct Case {
    std::string bytes;
    std::uint64_t line_length;
    std::string separator;
    bool final_separator;
    std::string expected;
  };
  // In the first case a line length of 4 breaks after every 4 characters, giving Zm9v\nYmFy\n, and
  // the final separator adds one more. Padding counts toward the line length: for "f" with length
  // 3 the output is Zg=, then = on its own line, then the final separator. Empty input gives no
  // output at all, not even the final separator.
  const Case cases[] = {
      {"foobar", 4, "\n", true, "Zm9v\nYmFy\n\n"},  // ends with two separators
      {"foobar", 4, "\n", false, "Zm9v\nYmFy\n"},
      {"foobar", 0, "\n", true, "Zm9vYmFy\n"},
      {"fo", 3, "\r\n", false, "Zm8\r\n="},
      {"f", 3, "|", true, "Zg=|=|"},
      {"", 4, "\n", true, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    util::base64_encode_impl(c.bytes.data(), c.bytes.size(), out, c.line_length, c.separator,
                             c.final_separator);
    EXPECT_EQ(out, c.expected) << "'" << c.bytes << "' line " << c.line_length;
  }
}

TEST(Base64, DecodingPassesOverLineBreaksAndStopsAtTheFirstBlankOrPadding) {
  struct Case {
    std::string text, bytes;
  };
  // CR and LF are skipped anywhere, even inside a group, but any other character outside the
  // alphabet, or an '=', ends decoding, keeping only what came before. A trailing group of one
  // character yields nothing, two give one byte and three give two.
  const Case cases[] = {
      {"Zm\r\n9v\nYm\rFy", "foobar"},  // inside a group too
      {"Zm9v YmFy", "foo"},            // second block after a blank is ignored
      {"Zm9v\tYmFy", "foo"},
      {"Zm9v-YmFy", "foo"},
      {"Zm9v_YmFy", "foo"},
      {"Zm9v\xC3YmFy", "foo"},
      {"Zg==Zm9v", "f"},  // nothing after the padding counts
      {"Zm9=YmFy", "fo"},
      {"Zm9vY", "foo"},  // one character over gives nothing
      {"Zm9vYm", "foob"},
      {"Zm9vYmE", "fooba"},
      {" Zm9v", ""},
      {"=", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(util::base64_decode_string(c.text), c.bytes) << "'" << c.text << "'";
}

TEST(Base64, ValidityCutsTrailingPaddingAndChecksTheRest) {
  struct Case {
    std::string text;
    bool valid;
  };
  // Trailing '=' characters are cut, then every remaining character must be in the alphabet, with
  // no length rule: A= and +/09az pass. Text made only of padding is refused although empty text
  // is valid, and line breaks, blanks and an '=' in the middle fail.
  const Case cases[] = {
      {"", true},           {"A=", true},     {"Zm9vYmFy", true}, {"Zg==", true},        {"A===", true},
      {"+/09az", true},     {"==", false},    {"=", false},       {"Zm9v\nYmFy", false}, {"Zm9v\r\n", false},
      {"Zm9v YmFy", false}, {"Zm9v ", false}, {"Z=g", false},     {"Zm9v-", false},      {"\xC3\xA9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(util::base64_is_valid(c.text), c.valid) << "'" << c.text << "'";
}

TEST(Base64, WorksWhenCalledFromAnotherFilesStaticInitialiser) {
  // Checks the values computed at start-up; the decoded global holds "fooba" because its text
  // carries one padding character.
  EXPECT_EQ(g_encoded_at_start_up, "Zm9vYmFy");
  EXPECT_EQ(std::string(g_decoded_at_start_up.begin(), g_decoded_at_start_up.end()), "fooba");
}

}  // namespace
