#include "crypto/aes_key_iv_blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/key_material.h"
#include "support/allocation_watch.h"

namespace {

using crypto::CAesKeyIVBlob;
using namespace crypto_test;

std::string header(uint32_t key_length, uint32_t iv_length) {
  return std::string(18, '\0') + host_uint32(key_length) + host_uint32(iv_length);
}

TEST(AesKeyIVBlob, SerializesAZeroHeaderWithBothLengths) {
  const CAesKeyIVBlob blob(shared_wiping(bytes("AA BB")), shared_wiping(bytes("CC")));
  EXPECT_EQ(std::string(18, '\0') + bytes("02 00 00 00 01 00 00 00 AA BB CC"), as_string(*blob.Serialize()));

  const CAesKeyIVBlob no_iv(shared_wiping(bytes("AA")), nullptr);
  EXPECT_EQ(header(1, 0) + bytes("AA"), as_string(*no_iv.Serialize()));
  EXPECT_EQ(nullptr, no_iv.GetIVData());
  EXPECT_EQ(nullptr, CAesKeyIVBlob(shared_wiping(""), shared_wiping("")).GetKeyData());
  EXPECT_EQ('\xAA', *no_iv.GetKeyData());
}

TEST(AesKeyIVBlob, ReadsKeyAndIVSharingNothingWithTheInput) {
  const std::string key_bytes(32, 'k');
  const std::string iv_bytes(16, 'i');
  const auto input = shared_wiping(header(32, 16) + key_bytes + iv_bytes);
  ASSERT_EQ(74u, input->size());

  const auto blob = CAesKeyIVBlob::Deserialize(input);
  EXPECT_EQ(key_bytes, as_string(*blob->GetKey()));
  EXPECT_EQ(iv_bytes, as_string(*blob->GetIV()));
  EXPECT_EQ(as_string(*input), as_string(*blob->Serialize()));

  // Bytes after the IV are ignored.
  const auto longer = CAesKeyIVBlob::Deserialize(shared_wiping(header(1, 1) + "kiXYZ"));
  EXPECT_EQ("k", as_string(*longer->GetKey()));
  EXPECT_EQ("i", as_string(*longer->GetIV()));
}

TEST(AesKeyIVBlob, LengthsBeyondTheBlobFailBeforeAllocating) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::string key_bytes(32, 'k');
  const std::string iv_bytes(16, 'i');
  const Case cases[] = {
      {header(32, 20) + key_bytes + iv_bytes,
       "Failed to retrieve value from the binary stream: received less bytes (16) than expected (20).\n"
       "--tr:Failed to deserialize AES key/IV blob, specified data size: '74'."},
      {header(32, 16).substr(0, 25),
       "Failed to retrieve value from the binary stream: received less bytes (25) than expected (26).\n"
       "--tr:Failed to deserialize AES key/IV blob, specified data size: '25'."},
      {header(0xFFFFFFFF, 0) + "k",
       "Failed to retrieve value from the binary stream: received less bytes (1) than expected "
       "(4294967295).\n"
       "--tr:Failed to deserialize AES key/IV blob, specified data size: '27'."},
      {"",
       "Failed to retrieve value from the binary stream: received less bytes (0) than expected (26).\n"
       "--tr:Failed to deserialize AES key/IV blob, specified data size: '0'."},
  };
  for (const Case& c : cases) {
    const auto input = shared_wiping(c.input);
    allocation_watch_t watch;
    EXPECT_EQ(c.expected, what_of([&] { CAesKeyIVBlob::Deserialize(input); })) << hex(c.input);
    EXPECT_LT(watch.largest_request(), 4096u);
  }
  EXPECT_EQ(
      "Failed to retrieve value from the binary stream: received less bytes (0) than expected (26).\n"
      "--tr:Failed to deserialize AES key/IV blob, specified data size: '0'.",
      what_of([] { CAesKeyIVBlob::Deserialize(nullptr); }));
}

}  // namespace
