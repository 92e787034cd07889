/*
 * Checks CKeySetId in each of its forms: the text form printed as 32 lower-case hex digits and
 * parsed pair by pair, the 16-byte blob, the binary form of a uint32 length of 16 followed by the
 * bytes, and the raw form of the bytes alone. It also checks the raw-pointer device overloads, and
 * how empty pointers, null identifiers and set identifiers compare for equality and order.
 */
#include "crypto/key_set_id.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <set>
#include <string>
#include <vector>

#include "crypto/key_material.h"
#include "io/io_dev.h"
#include "io/recording_dev.h"

namespace {

using crypto::CKeySetId;
using crypto::SRawKeySetId;
using namespace crypto_test;

// Text of raw_id(0x00).
const char* const kCountingText = "000102030405060708090a0b0c0d0e0f";

std::string raw_bytes(const SRawKeySetId& raw) {
  // Copies the 16 bytes into a string so mismatches show as readable values.
  return std::string(reinterpret_cast<const char*>(raw.bytes), SRawKeySetId::kSize);
}

TEST(KeySetIdText, PrintsAndParsesThirtyTwoHexDigits) {
  EXPECT_EQ(kCountingText, CKeySetId(raw_id(0x00)).ToString());
  EXPECT_EQ("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", CKeySetId(raw_id(0xf0)).ToString());

  struct Case {
    std::string text;
    SRawKeySetId expected;
  };
  // Upper-case digits parse too, although ToString prints lower case.
  const Case cases[] = {
      {kCountingText, raw_id(0x00)},
      {"F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF", raw_id(0xf0)},
      // Only the first 32 characters count.
      {std::string(kCountingText) + "1", raw_id(0x00)},
      {std::string(kCountingText) + "zz", raw_id(0x00)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raw_bytes(c.expected), raw_bytes(CKeySetId::FromString(c.text))) << c.text;
  }
}

TEST(KeySetIdText, RefusesTheFirstPairThatIsNotTwoHexDigits) {
  struct Case {
    std::string text;
    int location;
  };
  const std::string counting = kCountingText;
  // The location is the index where the failing pair starts: "g1" starts at 4, the 31-character
  // text fails at 30 where only one digit is left, and "" and "0" fail at 0.
  const Case cases[] = {
      {"0001g1030405060708090a0b0c0d0e0f", 4},  {counting.substr(0, 31), 30}, {"", 0}, {"0", 0},
      {"000102030405060708090x0b0c0d0e0f", 20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ("Cannot decode keyset id from string '" + c.text + "' at location " +
                  std::to_string(c.location) + ".",
              what_of([&] { CKeySetId::FromString(c.text); }));
  }
}

TEST(KeySetIdText, EachPairIsReadAsStrtoulReadsIt) {
  // A blank or a sign in front of one digit is consumed with it; the byte is the low eight bits.
  const SRawKeySetId raw = CKeySetId::FromString(" f-1" + std::string(kCountingText).substr(4));
  // " f" reads as 0x0f; "-1" wraps to the largest unsigned long, whose low eight bits give 0xff;
  // the remaining text starts at the "02" of the counting text.
  EXPECT_EQ(0x0f, raw.bytes[0]);
  EXPECT_EQ(0xff, raw.bytes[1]);
  EXPECT_EQ(0x02, raw.bytes[2]);
}

TEST(KeySetIdBlob, NeedsExactlySixteenBytes) {
  const auto fifteen = boost::make_shared<cnt::array_t<char>>(15);
  EXPECT_EQ("Cannot initialize keyset id by blob: unexpected length of the blob '15' ( expected: '16').",
            what_of([&] { CKeySetId::CreateFromBlob(fifteen); }));
  // Both overloads refuse 15 bytes; each message is pinned as it stands.
  EXPECT_EQ("Cannot initialize keyset id by blob: unexpected length of the blob '15' (expected: '16').",
            what_of([&] { CKeySetId::CreateFromBlob(*fifteen); }));
  // A null blob pointer gives a null identifier rather than a throw.
  EXPECT_FALSE(CKeySetId::CreateFromBlob(boost::shared_ptr<cnt::array_t<char>>()));

  const auto blob = CKeySetId(raw_id(0x40)).ToBlob();
  ASSERT_EQ(16u, blob->size());
  EXPECT_EQ(CKeySetId(raw_id(0x40)), *CKeySetId::CreateFromBlob(blob));
  EXPECT_EQ(CKeySetId(raw_id(0x40)), *CKeySetId::CreateFromBlob(*blob));
}

TEST(KeySetIdBinary, IsALengthOfSixteenAndTheBytes) {
  byte_stream_t out;
  CKeySetId::Serialize(out, CKeySetId(raw_id(0x00)));
  // The length 16 is written in host order, so 4 + 16 = 20 bytes, the size GetSerializedSize
  // reports.
  EXPECT_EQ("10 00 00 00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", hex(written(out)));
  EXPECT_EQ(20u, CKeySetId::GetSerializedSize());

  auto in = reading(written(out));
  EXPECT_EQ(CKeySetId(raw_id(0x00)), *CKeySetId::Deserialize(in));

  byte_stream_t raw_out;
  CKeySetId(raw_id(0x00)).WriteRaw(raw_out);
  // WriteRaw writes the 16 bytes without the length prefix, so its output is the serialized form
  // minus its first four bytes.
  EXPECT_EQ(written(out).substr(4), written(raw_out));
  auto raw_in = reading(written(raw_out));
  EXPECT_EQ(raw_bytes(raw_id(0x00)), raw_bytes(CKeySetId::ReadRaw(raw_in)));
}

TEST(KeySetIdBinary, RefusesOtherLengthsAndCutInput) {
  const std::string trace = "\n--tr:Failed to deserialize keyset.";
  struct Case {
    std::string input;
    std::string expected;
  };
  // The length must be exactly 16 even when 16 bytes do follow, and the all-ones length prints as
  // -1; every Deserialize failure gets the "--tr:" trace line appended.
  const Case cases[] = {
      {host_uint32(20) + std::string(16, 'x'),
       "Serialized size of the SRawKeySetId is unexpected (20). Expected size: '16'." + trace},
      {host_uint32(0xFFFFFFFF),
       "Serialized size of the SRawKeySetId is unexpected (-1). Expected size: '16'." + trace},
      {host_uint32(16) + std::string(10, 'x'),
       "Failed to retrieve value from the binary stream: received less bytes (10) than expected (16)." +
           trace},
      {bytes("10 00"),
       "Failed to retrieve value from the binary stream: received less bytes (2) than expected (4)." + trace},
  };
  for (const Case& c : cases) {
    auto in = reading(c.input);
    EXPECT_EQ(c.expected, what_of([&] { CKeySetId::Deserialize(in); })) << hex(c.input);
  }

  // ReadRaw reads no length and adds no trace line.
  auto raw_in = reading(std::string(10, 'x'));
  EXPECT_EQ("Failed to retrieve value from the binary stream: received less bytes (10) than expected (16).",
            what_of([&] { CKeySetId::ReadRaw(raw_in); }));
}

TEST(KeySetIdBinary, OneDirectionDevicesStayTheCallersAndCarryTheSameForm) {
  io_test::recording_dev_t device;
  // The device is a stack object passed by raw pointer, so these overloads must not take ownership
  // of it.
  CKeySetId::Serialize(static_cast<io::IWriteOnlyDev*>(&device), raw_id(0x00));
  EXPECT_EQ(host_uint32(16) + raw_bytes(raw_id(0x00)), device.written());

  device.input = device.written();
  SRawKeySetId raw;
  CKeySetId::Deserialize(static_cast<io::IReadOnlyDev*>(&device), raw);
  EXPECT_EQ(raw_bytes(raw_id(0x00)), raw_bytes(raw));

  // A short write of the bytes is an error, not a shorter identifier.
  io_test::recording_dev_t full;
  // With a budget of 10, the 4 length bytes fit and only 6 of the 16 identifier bytes are
  // accepted.
  full.budget = 10;
  EXPECT_EQ("Failed to write value to the binary stream: written less bytes (6) than expected (16).",
            what_of([&] { CKeySetId::Serialize(static_cast<io::IWriteOnlyDev*>(&full), raw_id(0)); }));
}

TEST(KeySetIdComparison, EmptyAndNullAreTheSameNoIdentifier) {
  const boost::shared_ptr<CKeySetId> empty;
  const auto null = CKeySetId::CreateNull();
  const auto set = id(0x01);
  const auto same = id(0x01);

  EXPECT_TRUE(CKeySetId::Null().IsNull());
  EXPECT_TRUE(null->IsNull());
  EXPECT_TRUE(crypto::IsNullKeySetId(empty));
  EXPECT_TRUE(crypto::IsNullKeySetId(null));
  EXPECT_FALSE(crypto::IsNullKeySetId(set));
  EXPECT_TRUE(crypto::GetKeySetIdOrNull(empty).IsNull());

  // An empty pointer and a null identifier compare equal from either side.
  EXPECT_TRUE(empty == null);
  EXPECT_TRUE(null == empty);
  EXPECT_TRUE(set == same);  // values, not addresses
  EXPECT_FALSE(empty == set);
  EXPECT_FALSE(set == null);
  EXPECT_TRUE(set != null);
  EXPECT_TRUE(CKeySetId::Null() == empty);
  EXPECT_FALSE(*set == empty);
  EXPECT_TRUE(*set == same);
}

TEST(KeySetIdComparison, OrdersBytesUnsignedAndEmptyBeforeNull) {
  EXPECT_TRUE(CKeySetId(raw_id(0x01)) < CKeySetId(raw_id(0x80)));
  EXPECT_FALSE(CKeySetId(raw_id(0x80)) < CKeySetId(raw_id(0x01)));
  // Bytes compare unsigned, so 0x80 sorts after 0x01.
  EXPECT_TRUE(raw_id(0x01) < raw_id(0x80));

  const crypto::KeySetIdLess less;
  const boost::shared_ptr<CKeySetId> empty;
  const auto null = CKeySetId::CreateNull();
  // KeySetIdLess puts an empty pointer before a null identifier, and a null one before any set
  // identifier.
  EXPECT_TRUE(less(empty, null));
  EXPECT_FALSE(less(null, empty));
  EXPECT_FALSE(less(empty, empty));
  EXPECT_TRUE(less(null, id(0x01)));
  EXPECT_FALSE(less(id(0x01), id(0x01)));

  // As a set order: two equal identifiers are one element, the empty one sorts first.
  std::set<boost::shared_ptr<CKeySetId>, crypto::KeySetIdLess> ids{id(0x05), empty, null, id(0x05)};
  // The two id(0x05) merge into one while empty and null stay apart, leaving three elements with
  // the empty pointer first.
  ASSERT_EQ(3u, ids.size());
  EXPECT_FALSE(*ids.begin());
}

}  // namespace
