/*
 * Covers the util GUID helpers. These include parsing plain and braced text in either case, with
 * an exception that carries a stack trace on failure, printing, null checks and ordering. They
 * also include conversion to and from the layout with the first three groups byte-swapped and to
 * raw bytes, generation, wide-string forms, and a lenient parse that logs a warning and yields the
 * null GUID. GUID keeps its bytes in text order, while windows_guid_t, guid_to_bytes and
 * guid_append_bytes use the swapped layout.
 */
#include "text/guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_array.h"
#include "exc/runtime_exc_with_stack.h"
#include "support/log_lines.h"
#include "support/what_of.h"

namespace {

const char kPlain[] = "00112233-4455-6677-8899-aabbccddeeff";

// Returns the exception text after checking that the default-built target is still null. "no
// exception" marks a parse that unexpectedly succeeded.
std::string parse_failure(const std::string& text) {
  GUID guid;
  try {
    util::guid_from_string(guid, text);
  } catch (const exc::CRuntimeExcWithStack& e) {
    EXPECT_TRUE(util::guid_is_null(guid)) << text;
    return e.what();
  }
  return "no exception";
}

TEST(Guid, ParsesPlainAndBracedFormsInEitherCase) {
  const unsigned char expected[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                      0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  // A single brace at either end is accepted, as well as a full pair. The printed forms always
  // come out in lowercase, and the braced one has both braces.
  for (const std::string& text :
       {std::string(kPlain), std::string("{") + kPlain + "}", std::string("{") + kPlain,
        std::string(kPlain) + "}", std::string("00112233-4455-6677-8899-AABBCCDDEEFF")}) {
    GUID guid;
    util::guid_from_string(guid, text);
    EXPECT_EQ(0, std::memcmp(expected, guid.bytes, 16)) << text;
    EXPECT_EQ(std::string("{") + kPlain + "}", util::guid_to_braced_string(guid));
    EXPECT_EQ(util::guid_to_braced_string(guid), guid.ToString());
    EXPECT_EQ(kPlain, util::guid_to_string(guid));
    EXPECT_EQ(guid, GUID(text));
  }
}

TEST(Guid, RefusedTextsNameTheCallersText) {
  // Each refused text gives the same two-line message naming the input: an empty one, a wrong
  // separator, a short or long last group, or an extra brace.
  for (const std::string& text :
       {std::string("{"), std::string("{}"), std::string(""),
        std::string("00112233 4455-6677-8899-aabbccddeeff"),
        std::string("00112233-4455-6677-8899-aabbccddeef"),
        std::string("00112233-4455-6677-8899-aabbccddeeff0"), std::string("{") + kPlain + "}}"}) {
    EXPECT_EQ(
        "Failed to convert [" + text + "] to UUID.\n--tr:Stack:\n--tr:Failed to convert AString to GUID.",
        parse_failure(text));
  }
}

TEST(Guid, FailedParseLeavesTheTargetUnchanged) {
  GUID guid(kPlain);
  const GUID before = guid;
  // A failed parse leaves the earlier value in place, and the constructor throws instead.
  EXPECT_THROW(util::guid_from_string(guid, "not a guid"), exc::CRuntimeExcWithStack);
  EXPECT_EQ(before, guid);
  EXPECT_THROW(GUID("x"), exc::CRuntimeExcWithStack);
}

TEST(Guid, NullAndOrder) {
  EXPECT_TRUE(util::guid_is_null(GUID()));
  EXPECT_TRUE(util::guid_is_null(util::guid_null()));
  EXPECT_FALSE(util::guid_is_null(GUID(kPlain)));
  // The two differ first in the leading byte, and the order follows that byte.
  const GUID low("01ffffff-ffff-ffff-ffff-ffffffffffff");
  const GUID high("02000000-0000-0000-0000-000000000000");
  EXPECT_TRUE(low < high);
  EXPECT_TRUE(high > low);
  EXPECT_TRUE(low != high);
}

}  // namespace

namespace {

const unsigned char kWindowsBytes[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                         0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

TEST(Guid, WindowsLayoutSwapsTheFirstThreeGroups) {
  const GUID guid(kPlain);
  // The 4-, 2- and 2-byte leading groups are reversed and the last eight bytes kept as they are;
  // converting back gives the original.
  const util::windows_guid_t layout = util::guid_to_windows_bytes(guid);
  EXPECT_EQ(0, std::memcmp(kWindowsBytes, &layout, 16));
  EXPECT_EQ(guid, util::guid_from_windows_bytes(layout));

  const util::windows_guid_t parsed = util::windows_guid_from_string(kPlain);
  EXPECT_EQ(0, std::memcmp(kWindowsBytes, &parsed, 16));
  const util::windows_guid_t braced = util::windows_guid_from_string(std::string("{") + kPlain + "}");
  EXPECT_EQ(0, std::memcmp(kWindowsBytes, &braced, 16));

  GUID assigned;
  // Assigning a windows_guid_t converts from the swapped layout.
  assigned = layout;
  EXPECT_EQ(guid, assigned);

  unsigned char written[16] = {};
  util::guid_to_bytes(guid, written, sizeof written);
  EXPECT_EQ(0, std::memcmp(kWindowsBytes, written, 16));
  EXPECT_EQ(guid, util::guid_from_bytes(written, sizeof written));
  // Raw bytes are the GUID's own order, without the swap.
  util::guid_to_raw_bytes(guid, written, sizeof written);
  EXPECT_EQ(0, std::memcmp(guid.bytes, written, 16));
  EXPECT_EQ(guid, util::guid_from_raw_bytes(written, sizeof written));
}

TEST(Guid, StreamParserNeverThrowsOnMalformedText) {
  // The stream parser stops at the first field it cannot read and leaves the rest zero, instead of
  // throwing.
  const util::windows_guid_t parsed = util::windows_guid_from_string("zz");
  const unsigned char zeros[16] = {};
  EXPECT_EQ(0, std::memcmp(zeros, &parsed, 16));
  const util::windows_guid_t partial = util::windows_guid_from_string("00112233");
  EXPECT_EQ(0x00112233u, partial.Data1);
  EXPECT_EQ(0u, partial.Data2);
}

TEST(Guid, ByteCountsOtherThanSixteenAreRefused) {
  // Sizes other than 16 throw, and the size given appears in the message.
  EXPECT_EQ("Failed to parse GUID value: invalid size of the specified data (15).\n--tr:Stack:", what_of([] {
              const unsigned char bytes[15] = {};
              util::guid_from_bytes(bytes, sizeof bytes);
            }));
  EXPECT_EQ("Failed to parse GUID value: invalid size of the specified data (17).\n--tr:Stack:", what_of([] {
              const unsigned char bytes[17] = {};
              util::guid_from_raw_bytes(bytes, sizeof bytes);
            }));
  EXPECT_EQ("Failed to compose GUID value: invalid size of the specified data (32).\n--tr:Stack:",
            what_of([] {
              unsigned char buffer[32] = {};
              util::guid_to_raw_bytes(GUID(kPlain), buffer, sizeof buffer);
            }));
  unsigned char untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The too-small buffer is refused before anything is written, so its first byte keeps its value.
  EXPECT_THROW(util::guid_to_bytes(GUID(kPlain), untouched, sizeof untouched), exc::CRuntimeExcWithStack);
  EXPECT_EQ(1, untouched[0]);
}

TEST(Guid, StoreBytesLeavesExactlySixteen) {
  // The 20-byte array is cut down to 16 and the empty vector grown to 16; both then hold the
  // swapped layout.
  cnt::array_t<char> array(20, 'x');
  util::guid_store_bytes(GUID(kPlain), array);
  ASSERT_EQ(16u, array.size());
  EXPECT_EQ(0, std::memcmp(kWindowsBytes, array.data(), 16));
  std::vector<unsigned char> empty;
  util::guid_store_bytes(GUID(kPlain), empty);
  ASSERT_EQ(16u, empty.size());
  EXPECT_EQ(GUID(kPlain), util::guid_from_bytes(empty.data(), empty.size()));
}

TEST(Guid, GeneratedGuidsDifferAndRoundTripThroughText) {
  const GUID first = util::guid_create();
  GUID second;
  util::guid_generate(second);
  EXPECT_FALSE(util::guid_is_null(first));
  EXPECT_NE(first, second);
  const std::string braced = util::guid_to_braced_string(first);
  // 38 characters: 32 hex digits, 4 hyphens and 2 braces.
  EXPECT_EQ(38u, braced.size());
  EXPECT_EQ(GUID(braced), first);
  EXPECT_EQ(std::wstring(braced.begin(), braced.end()), util::guid_to_braced_wstring(first));
  GUID from_wide;
  util::guid_from_wstring(from_wide, util::guid_to_braced_wstring(first));
  EXPECT_EQ(first, from_wide);
}

TEST(Guid, WideParseFailureAddsItsMessage) {
  GUID guid;
  try {
    // The wide failure keeps the narrow parser's message and adds its own line.
    util::guid_from_wstring(guid, L"{");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(
        "Failed to convert [{] to UUID.\n--tr:Stack:\n--tr:Failed to convert AString to GUID.\nFailed to "
        "convert "
        "WString to GUID.",
        std::string(e.what()));
  }
}

TEST(Guid, OrNullWarnsAndGivesTheNullGuid) {
  log_lines_t lines;
  GUID guid(kPlain);
  // On failure the target is set to null as well as returned, and one warning naming the input is
  // logged.
  EXPECT_TRUE(util::guid_is_null(util::guid_from_string_or_null(guid, "nope")));
  EXPECT_TRUE(util::guid_is_null(guid));
  const std::vector<std::string> warnings = lines.With("Empty UUID is returned.");
  ASSERT_EQ(1u, warnings.size());
  EXPECT_NE(std::string::npos,
            warnings[0].find("WARN|Failed to convert [nope] to UUID. Empty UUID is returned."));
  // On success the text is parsed and the resulting value returned.
  EXPECT_EQ(GUID(kPlain), util::guid_from_string_or_null(guid, kPlain));
}

}  // namespace

namespace {

TEST(GuidAppendBytes, WritesTheWindowsLayoutAfterWhatIsThere) {
  GUID guid;
  for (int i = 0; i < 16; ++i) guid.bytes[i] = static_cast<unsigned char>(i);
  std::vector<unsigned char> bytes = {0xAA};
  util::guid_append_bytes(guid, bytes);
  // The existing 0xAA stays first, and the sixteen swapped-layout bytes follow it.
  EXPECT_EQ((std::vector<unsigned char>{0xAA, 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15}), bytes);
  EXPECT_EQ(guid, util::guid_from_bytes(bytes.data() + 1, 16));
}

}  // namespace
