#include "crypto/digest_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "support/what_of.h"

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

namespace {

TEST(DigestValue, SixteenRawBytesAreAnInlineMd5) {
  std::uint8_t raw[16];
  for (int i = 0; i < 16; ++i) raw[i] = static_cast<std::uint8_t>(i + 1);
  const CDigestValue value(raw);
  EXPECT_EQ(16U, value.Size());
  EXPECT_EQ(EDigestType_Md5, value.GetType());
  EXPECT_TRUE(value.IsInline());
  EXPECT_TRUE(static_cast<bool>(value));
  std::uint8_t copied[16] = {};
  value.CopyMd5(copied);
  EXPECT_EQ(0, std::memcmp(raw, copied, 16));
  EXPECT_EQ(value.Data() + 3, value.At(3));
  EXPECT_EQ(4, *value.At(3));
}

TEST(DigestValue, DefaultValueIsEmptyByName) {
  const CDigestValue value;
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_FALSE(static_cast<bool>(value));
  EXPECT_EQ("empty", GetDigestTypeName(value.GetType()));
  EXPECT_EQ("md5", GetDigestTypeName(EDigestType_Md5));
  EXPECT_EQ("blake3_128", GetDigestTypeName(EDigestType_Blake3_128));
  EXPECT_EQ("uuid", GetDigestTypeName(EDigestType_Uuid));
  EXPECT_EQ("sha256", GetDigestTypeName(EDigestType_Sha256));
  EXPECT_EQ("Unknown digest type [7]", what_of([] { GetDigestTypeName(static_cast<EDigestType>(7)); }));
}

TEST(DigestValue, ResizeKeepsHeapStorageAndZeroesNewBytes) {
  CDigestValue heap(32, EDigestType_Sha256);
  std::memset(heap.Data(), 0xAB, 32);
  heap.Resize(10);
  EXPECT_FALSE(heap.IsInline());
  EXPECT_EQ(10U, heap.Size());
  const CDigestValue copy(heap);
  EXPECT_TRUE(copy.IsInline());
  EXPECT_EQ(10U, copy.Size());
  EXPECT_EQ(0xAB, copy.Data()[9]);
  heap.Resize(20);
  EXPECT_EQ(0xAB, heap.Data()[9]);
  EXPECT_EQ(0, heap.Data()[10]);
  EXPECT_EQ(0, heap.Data()[19]);

  CDigestValue small(4, EDigestType_Uuid);
  std::memset(small.Data(), 0x11, 4);
  small.Resize(20);
  EXPECT_FALSE(small.IsInline());
  const std::vector<std::uint8_t> expected = {0x11, 0x11, 0x11, 0x11, 0, 0, 0, 0, 0, 0,
                                              0,    0,    0,    0,    0, 0, 0, 0, 0, 0};
  EXPECT_EQ(expected, std::vector<std::uint8_t>(small.Data(), small.End()));

  CDigestValue ones(16, EDigestType_Md5);
  std::memset(ones.Data(), 0xFF, 16);
  ones.Resize(4);
  ones.Resize(10);
  EXPECT_EQ((std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}),
            std::vector<std::uint8_t>(ones.Data(), ones.End()));
}

TEST(DigestValue, RefusedResizeLeavesTheValue) {
  CDigestValue value(20, EDigestType_Sha256);
  value.Data()[0] = 7;
  EXPECT_EQ("Failed to size digest value: size [16777216] is not below 16777216 bytes.",
            what_of([&] { value.Resize(16777216); }));
  EXPECT_EQ(20U, value.Size());
  EXPECT_EQ(7, value.Data()[0]);
}

TEST(DigestValue, ComparisonsAndPointerCopies) {
  CDigestValue md5(4, EDigestType_Md5);
  CDigestValue uuid(4, EDigestType_Uuid);
  EXPECT_FALSE(md5 == uuid);
  EXPECT_TRUE(md5 != uuid);
  EXPECT_FALSE(md5 < uuid);
  EXPECT_FALSE(uuid < md5);
  CDigestValue longer(5, EDigestType_Md5);
  EXPECT_TRUE(md5 < longer);
  CDigestValue bigger(4, EDigestType_Md5);
  bigger.Data()[0] = 1;
  EXPECT_TRUE(md5 < bigger);
  EXPECT_FALSE(bigger < md5);

  const CDigestValue from_null(static_cast<const CDigestValue*>(nullptr));
  EXPECT_TRUE(from_null.IsEmpty());
  EXPECT_EQ(EDigestType_Empty, from_null.GetType());
  CDigestValue target(&bigger);
  EXPECT_TRUE(target == bigger);
  target = &target;
  EXPECT_TRUE(target == bigger);
  target = static_cast<const CDigestValue*>(nullptr);
  EXPECT_TRUE(target.IsEmpty());
  EXPECT_EQ(EDigestType_Empty, target.GetType());
}

TEST(DigestValue, ClearAndWrongMd5Size) {
  CDigestValue value(32, EDigestType_Sha256);
  std::uint8_t out[16];
  EXPECT_EQ("Invalid md5 digest size: 32", what_of([&] { value.CopyMd5(out); }));
  value.Clear();
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_TRUE(value.IsInline());
  EXPECT_EQ(EDigestType_Empty, value.GetType());
  CDigestValue heap16(32, EDigestType_Sha256);
  heap16.Data()[15] = 9;
  heap16.Resize(16);
  heap16.CopyMd5(out);
  EXPECT_EQ(9, out[15]);
}

}  // namespace
