/*
 * Checks the key's wire form and reading it back. A key is written as its type in four bytes, then
 * a four-byte byte count, then the bytes, and Deserialize rebuilds type and bytes from a stream
 * made of that output. Failing reads must carry the key trace and must be refused before any large
 * allocation. The remaining tests cover Clear wiping bytes that holders share, Clone and
 * GetDataCopy owning their bytes, Equals, and converting an AES key/IV key into its blob.
 */
#include "crypto/key.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto/aes_key_iv_blob.h"
#include "crypto/key_material.h"
#include "io/recording_dev.h"
#include "support/allocation_watch.h"

namespace {

using crypto::CKey;
using namespace crypto_test;

// Every deserialization failure is expected to end with this line, under the inner message.
const char* const kKeyTrace = "\n--tr:Failed to de-serialize encryption key from memory stream.";

TEST(Key, SerializesTypeCountAndBytes) {
  byte_stream_t out;
  key(CKey::enAESIVKey, bytes("AA BB"))->Serialize(out);
  // Type 2, then count 2, then the two payload bytes.
  EXPECT_EQ("02 00 00 00 02 00 00 00 AA BB", hex(written(out)));

  byte_stream_t empty_out;
  key(CKey::enPrivateKey, "")->Serialize(empty_out);
  // An empty key still writes both four-byte fields, so the output is eight zero bytes.
  EXPECT_EQ("00 00 00 00 00 00 00 00", hex(written(empty_out)));
}

TEST(Key, ReadsBackAnyTypeUnchanged) {
  // Types outside the enum, including a negative one, must come back exactly as written.
  for (const int type : {0, 1, 2, 7, 101, -3}) {
    byte_stream_t out;
    key(type, bytes("01 02 03"))->Serialize(out);
    auto in = reading(written(out));
    const auto read = CKey::Deserialize(in);
    EXPECT_EQ(type, read->GetType());
    EXPECT_EQ(bytes("01 02 03"), as_string(read->GetData()));
    EXPECT_TRUE(read->Equals(key(type, bytes("01 02 03"))));
  }
  // KeyTypeToString falls back on the number for a type that has no name.
  EXPECT_EQ("7", crypto::KeyTypeToString(7));
  EXPECT_EQ("enAESIVKey", crypto::KeyTypeToString(CKey::enAESIVKey));
  EXPECT_EQ("enUnknownKey", crypto::KeyTypeToString(CKey::enUnknownKey));
}

TEST(Key, CutOrForgedInputFailsUnderTheKeyTrace) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // In order: a count of 100 with only 10 bytes behind it, the largest 32-bit count, a count
  // rejected as invalid with nothing after it, and a stream cut inside the count field itself.
  const Case cases[] = {
      {bytes("02 00 00 00") + host_uint32(100) + std::string(10, 'k'),
       "Failed to retrieve value from the binary stream: received less bytes (10) than expected (100)."},
      {bytes("02 00 00 00") + host_uint32(0xFFFFFFFF) + std::string(10, 'k'),
       "Invalid length of the binary data '4294967295'."},
      {bytes("02 00 00 00") + host_uint32(524288001), "Invalid length of the binary data '524288001'."},
      {bytes("02 00 00 00 02 00"),
       "Failed to retrieve value from the binary stream: received less bytes (2) than expected (4)."},
  };
  for (const Case& c : cases) {
    auto in = reading(c.input);
    allocation_watch_t watch;
    EXPECT_EQ(c.expected + kKeyTrace, what_of([&] { CKey::Deserialize(in); })) << hex(c.input);
    // Each refusal must come before a buffer of the claimed size is requested, so no single
    // request may reach 4096 bytes.
    EXPECT_LT(watch.largest_request(), 4096u) << "allocated before refusing: " << hex(c.input);
  }
}

TEST(Key, OverADeviceOfUnknownLengthACutKeyStillFails) {
  // Not a memory device: the count passes the limit check and the exact read refuses the rest.
  auto device = boost::make_shared<io_test::recording_dev_t>();
  // This is the same cut input as the first case above, fed through a device instead of a memory
  // stream.
  device->input = bytes("02 00 00 00") + host_uint32(100) + std::string(10, 'k');
  io::binary_stream_tt in(device);
  EXPECT_EQ(
      std::string("Failed to retrieve value from the binary stream: received less bytes (10) than expected "
                  "(100).") +
          kKeyTrace,
      what_of([&] { CKey::Deserialize(in); }));
}

TEST(Key, ClearWipesBytesForEveryHolder) {
  const auto full = key(CKey::enAESIVKey, std::string(32, '\x5a'));
  // A second shared pointer to the same key, so the effect of Clear must be seen through it.
  const auto holder = full;
  const char* storage = full->GetData().data();
  full->Clear();
  // Clearing resets the type to enUnknownKey as well as emptying the bytes.
  EXPECT_EQ(CKey::enUnknownKey, holder->GetType());
  EXPECT_TRUE(holder->GetData().empty());
  // The array keeps its block until it is freed, so the old bytes can be looked at: all zero.
  EXPECT_EQ(std::string(32, '\0'), std::string(storage, 32));

  const auto empty = key(CKey::enPrivateKey, "");
  empty->Clear();
  // An empty key keeps its type after Clear.
  EXPECT_EQ(CKey::enPrivateKey, empty->GetType());
}

TEST(Key, ClonesAndCopiesOwnTheirBytes) {
  const auto original = key(CKey::enPublicKey, "pub");
  const auto clone = original->Clone();
  const auto copy = original->GetDataCopy();
  EXPECT_TRUE(clone->Equals(original));
  // Even a public key reports itself as sensitive.
  EXPECT_TRUE(original->IsSensitive());
  // Clearing the original after cloning and copying shows that neither the clone nor the copy
  // shares its bytes.
  original->Clear();
  EXPECT_EQ("pub", as_string(clone->GetData()));
  EXPECT_EQ("pub", as_string(*copy));
  EXPECT_EQ(CKey::enPublicKey, clone->GetType());
}

TEST(Key, EqualityNeedsTypeAndBytes) {
  const auto a = key(CKey::enPublicKey, "ab");
  EXPECT_TRUE(a->Equals(key(CKey::enPublicKey, "ab")));
  EXPECT_FALSE(a->Equals(key(CKey::enPrivateKey, "ab")));
  EXPECT_FALSE(a->Equals(key(CKey::enPublicKey, "abc")));
  EXPECT_FALSE(a->Equals(key(CKey::enPublicKey, "ac")));
  // A null pointer compares unequal.
  EXPECT_FALSE(a->Equals(boost::shared_ptr<CKey>()));
}

TEST(Key, OnlyAnAesIvKeyBecomesAnAesBlob) {
  // A type that has a name appears by name in the message, and any other type by its number.
  EXPECT_EQ("Unexpected key type: '7'.\n--tr:Failed to cast key blob to AES key.",
            what_of([] { key(7, "x")->ToAesKeyIVBlob(); }));
  EXPECT_EQ("Unexpected key type: 'enPublicKey'.\n--tr:Failed to cast key blob to AES key.",
            what_of([] { key(CKey::enPublicKey, "x")->ToAesKeyIVBlob(); }));

  const crypto::CAesKeyIVBlob source(shared_wiping("KEY"), shared_wiping("IV"));
  // The key bytes are exactly the blob's own serialized form, so the conversion reverses
  // CAesKeyIVBlob::Serialize.
  const auto aes = key(CKey::enAESIVKey, as_string(*source.Serialize()))->ToAesKeyIVBlob();
  EXPECT_EQ("KEY", as_string(*aes->GetKey()));
  EXPECT_EQ("IV", as_string(*aes->GetIV()));

  // Too few bytes for a blob give a three-level message: the stream read, then the blob read, then
  // the cast.
  EXPECT_EQ(
      "Failed to retrieve value from the binary stream: received less bytes (3) than expected (26).\n"
      "--tr:Failed to deserialize AES key/IV blob, specified data size: '3'.\n"
      "--tr:Failed to cast key blob to AES key.",
      what_of([] { key(CKey::enAESIVKey, "abc")->ToAesKeyIVBlob(); }));
}

}  // namespace
