/*
 * Tests the MAC address value: its text form as six lower-case hex pairs, its binary form as the
 * six raw bytes, and a short read that fails with a trace line while keeping the old value.
 */
#include "net/mac_address.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <vector>

#include "io/binary_stream.h"
#include "net_test_support.h"

namespace {

using netadapterlib::CMacAddress;

// Copies kSize bytes from the vector, so callers must pass at least that many.
CMacAddress mac(const std::vector<unsigned char>& bytes) {
  CMacAddress value;
  std::memcpy(value.GetData(), bytes.data(), CMacAddress::kSize);
  return value;
}

TEST(MacAddress, PrintsLowerCaseHexPairs) {
  EXPECT_EQ("00:14:4f:a2:0b:1c", mac({0x00, 0x14, 0x4F, 0xA2, 0x0B, 0x1C}).ToString());
  // A default-constructed value prints as all zeros.
  EXPECT_EQ("00:00:00:00:00:00", CMacAddress().ToString());
  EXPECT_EQ("ff:ff:ff:ff:ff:ff", mac({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).ToString());
}

TEST(MacAddress, BinaryFormIsTheSixBytes) {
  auto device = boost::make_shared<net_test::memory_dev_t>();
  io::binary_stream_tt stream(device);
  mac({1, 2, 3, 4, 5, 6}).Serialize(stream);
  EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 5, 6}), device->bytes);
  CMacAddress read_back;
  read_back.Deserialize(stream);
  EXPECT_EQ("01:02:03:04:05:06", read_back.ToString());
}

TEST(MacAddress, ShortReadFailsAndLeavesTheValue) {
  // Only three of the six bytes are available, so the read fails partway.
  auto device = boost::make_shared<net_test::memory_dev_t>(std::vector<unsigned char>{9, 9, 9});
  io::binary_stream_tt stream(device);
  CMacAddress value = mac({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(
      "Failed to retrieve value from the binary stream: received less bytes (3) than expected (6).\n"
      "--tr:Failed to unserialize MAC address value from stream.",
      what_of([&] { value.Deserialize(stream); }));
  EXPECT_EQ("01:02:03:04:05:06", value.ToString());
}

}  // namespace
