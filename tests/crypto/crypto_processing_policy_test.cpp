#include "crypto/crypto_processing_policy.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto/key_material.h"

namespace {

using crypto::CCryptoProcessingPolicy;
using namespace crypto_test;

std::string serialized(const CCryptoProcessingPolicy& policy) {
  byte_stream_t out;
  policy.Serialize(out);
  return written(out);
}

CCryptoProcessingPolicy read_back(const std::string& data) {
  auto in = reading(data);
  return CCryptoProcessingPolicy::Deserialize(in);
}

TEST(CryptoProcessingPolicy, TypeFollowsProcessingAndTarget) {
  const CCryptoProcessingPolicy none;
  EXPECT_EQ(0, none.GetType());
  EXPECT_FALSE(none.GetFlag());
  EXPECT_EQ("Policy: 'enNoCryptoProcessing', target keyset ID: 'null'", none.ToString());

  EXPECT_EQ(1, CCryptoProcessingPolicy(true, nullptr, false).GetType());
  // A pointer to the null identifier is still a target.
  const CCryptoProcessingPolicy to_null(true, crypto::CKeySetId::CreateNull(), false);
  EXPECT_EQ(2, to_null.GetType());
  EXPECT_EQ("Policy: 'enCrypt', target keyset ID: '00000000000000000000000000000000'", to_null.ToString());
  EXPECT_EQ(0, CCryptoProcessingPolicy(false, id(1), true).GetType());

  EXPECT_EQ("enDecrypt", CCryptoProcessingPolicy::GetPolicyTypeName(1));
  EXPECT_EQ("3", CCryptoProcessingPolicy::GetPolicyTypeName(3));
  EXPECT_EQ("-1", CCryptoProcessingPolicy::GetPolicyTypeName(-1));
}

TEST(CryptoProcessingPolicy, TargetOrThrow) {
  const auto target = id(0x10);
  EXPECT_EQ(target.get(), &CCryptoProcessingPolicy(true, target, false).GetTargetKeySetIdOrThrow());
  EXPECT_EQ("Encryption key is not specified for crypto processing policy (type:'enDecrypt').",
            what_of([] { CCryptoProcessingPolicy(true, nullptr, false).GetTargetKeySetIdOrThrow(); }));
}

TEST(CryptoProcessingPolicyBinary, WritesTypeFlagAndTheTarget) {
  EXPECT_EQ("00 00 00 00 00 00 00 00", hex(serialized(CCryptoProcessingPolicy())));
  EXPECT_EQ("01 00 00 00 01 00 00 00", hex(serialized(CCryptoProcessingPolicy(true, nullptr, true))));
  const std::string with_target = serialized(CCryptoProcessingPolicy(true, id(0x00), false));
  ASSERT_EQ(28u, with_target.size());
  EXPECT_EQ("02 00 00 00 00 00 00 00 10 00 00 00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
            hex(with_target));

  const CCryptoProcessingPolicy read = read_back(with_target);
  EXPECT_EQ(2, read.GetType());
  EXPECT_EQ(crypto::CKeySetId(raw_id(0x00)), read.GetTargetKeySetIdOrThrow());

  // Through a device too.
  auto device = boost::make_shared<io::mem_dev_tt<cnt::array_t<char>>>();
  CCryptoProcessingPolicy(true, nullptr, true).Serialize(device);
  device->seek(0);
  EXPECT_TRUE(CCryptoProcessingPolicy::Deserialize(device).GetFlag());
}

TEST(CryptoProcessingPolicyBinary, ReadsOtherTypesAsEncryptAndAnyFlagAsTrue) {
  const CCryptoProcessingPolicy five =
      read_back(host_uint32(5) + host_uint32(7) + host_uint32(16) + std::string(16, '\x01'));
  EXPECT_EQ(2, five.GetType());
  EXPECT_TRUE(five.GetFlag());
  EXPECT_EQ("02 00 00 00 01 00 00 00", hex(serialized(five).substr(0, 8)));
}

TEST(CryptoProcessingPolicyBinary, CutInputFailsUnderThePolicyTrace) {
  const std::string trace = "\n--tr:Failed to deserialize crypto policy.";
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {bytes("01 00 00 00 01 00"),
       "Failed to retrieve value from the binary stream: received less bytes (2) than expected (4)." + trace},
      {host_uint32(2) + host_uint32(0) + host_uint32(16) + "short",
       "Failed to retrieve value from the binary stream: received less bytes (5) than expected (16).\n"
       "--tr:Failed to deserialize keyset." +
           trace},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, what_of([&] { read_back(c.input); })) << hex(c.input);
  }
}

}  // namespace
