#include "text/guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exc/runtime_exc_with_stack.h"

namespace {

const char kPlain[] = "00112233-4455-6677-8899-aabbccddeeff";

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
  EXPECT_THROW(util::guid_from_string(guid, "not a guid"), exc::CRuntimeExcWithStack);
  EXPECT_EQ(before, guid);
  EXPECT_THROW(GUID("x"), exc::CRuntimeExcWithStack);
}

TEST(Guid, NullAndOrder) {
  EXPECT_TRUE(util::guid_is_null(GUID()));
  EXPECT_TRUE(util::guid_is_null(util::guid_null()));
  EXPECT_FALSE(util::guid_is_null(GUID(kPlain)));
  const GUID low("01ffffff-ffff-ffff-ffff-ffffffffffff");
  const GUID high("02000000-0000-0000-0000-000000000000");
  EXPECT_TRUE(low < high);
  EXPECT_TRUE(high > low);
  EXPECT_TRUE(low != high);
}

}  // namespace
