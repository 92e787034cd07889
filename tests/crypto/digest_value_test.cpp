#include "crypto/digest_value.h"

#include <gtest/gtest.h>

#include <cstring>

#include "exc/runtime_exc.h"

namespace {

TEST(DigestValue, DefaultIsEmpty) {
  const CDigestValue value;
  EXPECT_EQ(0U, value.Size());
  EXPECT_EQ(EDigestType_Empty, value.GetType());
  EXPECT_EQ(value.Data(), value.End());
}

TEST(DigestValue, SizeAndKindGiveZeroBytesInlineOrOnTheHeap) {
  for (std::uint64_t size : {1U, 16U, 17U, 32U, 4096U}) {
    CDigestValue value(size, EDigestType_Sha256);
    EXPECT_EQ(size, value.Size());
    EXPECT_EQ(EDigestType_Sha256, value.GetType());
    ASSERT_EQ(static_cast<std::ptrdiff_t>(size), value.End() - value.Data());
    for (const std::uint8_t* p = value.Data(); p != value.End(); ++p) {
      EXPECT_EQ(0, *p);
    }
  }
}

TEST(DigestValue, CopiesAreDeep) {
  CDigestValue heap(32, EDigestType_Sha256);
  heap.Data()[31] = 0x5A;
  CDigestValue copy(heap);
  EXPECT_NE(heap.Data(), copy.Data());
  EXPECT_EQ(32U, copy.Size());
  EXPECT_EQ(0x5A, copy.Data()[31]);
  EXPECT_EQ(EDigestType_Sha256, copy.GetType());

  CDigestValue small(4, EDigestType_Uuid);
  small.Data()[0] = 0x11;
  copy = small;
  EXPECT_EQ(4U, copy.Size());
  EXPECT_EQ(0x11, copy.Data()[0]);
  EXPECT_EQ(EDigestType_Uuid, copy.GetType());
  small = heap;
  EXPECT_EQ(32U, small.Size());
  EXPECT_EQ(0x5A, small.Data()[31]);
  const CDigestValue* self = &small;
  small = *self;
  EXPECT_EQ(32U, small.Size());
}

TEST(DigestValue, LengthsOf2To24OrMoreAreRefused) {
  const CDigestValue largest(CDigestValue::kMaxSize, EDigestType_Md5);
  EXPECT_EQ(16777215U, largest.Size());
  try {
    CDigestValue(16777216U, EDigestType_Md5);
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Failed to size digest value: size [16777216] is not below 16777216 bytes.", e.what());
  }
  EXPECT_THROW(CDigestValue(std::uint64_t(1) << 40, EDigestType_Md5), exc::runtime_exc_t);
}

TEST(HexText, DigestOfEmptyValueIsNull) {
  EXPECT_EQ("NULL", util::digest_to_hex(CDigestValue()));
  CDigestValue digest(3, EDigestType_Md5);
  digest.Data()[0] = 0xDE;
  digest.Data()[2] = 0x01;
  EXPECT_EQ("de0001", util::digest_to_hex(digest));
}

}  // namespace
