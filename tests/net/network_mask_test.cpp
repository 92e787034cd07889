/*
 * Tests network masks, which are held as a prefix length and converted from and to IPv4 masks,
 * IPv6 mask text and a binary stream. A mask in either family must be a single run of one bits
 * from the top. Otherwise parsing fails with a reason followed by a trace line quoting the input.
 * Prefix lengths outside 0 to 32 are clamped when turned into an IPv4 mask. The binary form is the
 * prefix length as four bytes in host order, which Deserialize reads back.
 */
#include "net/network_mask.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "io/binary_stream.h"
#include "net/ip_v4_address.h"
#include "net_test_support.h"

namespace {

using io::net::CIpV4Address;
using io::net::CNetworkMask;

TEST(NetworkMask, IpV4MasksGiveTheirPrefixLength) {
  struct Case {
    std::string mask;
    int32_t prefix;
  };
  const Case cases[] = {{"255.255.255.0", 24},
                        {"0.0.0.0", 0},
                        {"255.255.255.255", 32},
                        {"255.255.240.0", 20},
                        {"128.0.0.0", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.prefix, CNetworkMask::FromIpV4Mask(CIpV4Address::Parse(c.mask)).GetPrefixLength()) << c.mask;
  }
}

TEST(NetworkMask, IpV4MaskWithGapsFails) {
  // One mask has a gap and the other has ones only at the bottom; neither is a single run from the
  // top, so both are refused.
  EXPECT_EQ("Not a valid network mask.\n--tr:Failed to parse ip v4 network mask [255.0.255.0].",
            what_of([] { CNetworkMask::FromIpV4Mask(CIpV4Address::Parse("255.0.255.0")); }));
  EXPECT_EQ("Not a valid network mask.\n--tr:Failed to parse ip v4 network mask [0.0.0.255].",
            what_of([] { CNetworkMask::FromIpV4Mask(CIpV4Address::Parse("0.0.0.255")); }));
}

TEST(NetworkMask, PrefixLengthGivesTheIpV4Mask) {
  struct Case {
    int32_t prefix;
    std::string mask;
  };
  // A negative prefix gives an all-zero mask and a prefix above 32 gives an all-ones mask. Prefix
  // 31 leaves only the lowest bit clear.
  const Case cases[] = {{0, "0.0.0.0"},          {-5, "0.0.0.0"},        {1, "128.0.0.0"},
                        {20, "255.255.240.0"},   {24, "255.255.255.0"},  {31, "255.255.255.254"},
                        {32, "255.255.255.255"}, {40, "255.255.255.255"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.mask, CNetworkMask(c.prefix).ToIpV4Mask().ToString()) << c.prefix;
  }
}

TEST(NetworkMask, IpV6MaskTextsGiveTheirPrefixLength) {
  struct Case {
    std::string text;
    int32_t prefix;
  };
  // Leading one bits are counted across eight 16-bit groups, with "::" filling the missing groups
  // with zeros. For example, ff00 as the fourth group adds 8 to 48, giving 56. In the 0x row, ffff
  // gives 16 and 8000 adds one bit, giving 17.
  const Case cases[] = {
      {"ffff:ffff:ffff:ff00::", 56},
      {"ffff:ffff:ffff:ffff::", 64},
      {"::", 0},
      {":", 0},
      {"zz::", 0},  // a group without hex digits reads as 0
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 128},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe", 127},
      {"0xffff:8000::", 17},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff::", 112},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.prefix, CNetworkMask::FromIpV6MaskText(c.text).GetPrefixLength()) << c.text;
  }
}

TEST(NetworkMask, BadIpV6MaskTextsFail) {
  struct Case {
    std::string text;
    std::string reason;
  };
  const std::string not_valid = "Not a valid network mask.";
  const std::string invalid = "Invalid network mask.";
  // Empty text and more than eight groups, with or without "::", are "Invalid". A zero group
  // followed by ones, fff7 with a clear bit above set ones, and ones after "::" all break the
  // single run, so they are "Not a valid".
  const Case cases[] = {
      {"", invalid},
      {"ffff:0:ffff::", not_valid},
      {"fff7::", not_valid},
      {"ffff::ffff", not_valid},
      // Nine groups do not fit in eight.
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", invalid},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff::", invalid},
      {"::0:0:0:0:0:0:0:0:0", invalid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.reason + "\n--tr:Failed to parse ip v6 network mask [" + c.text + "].",
              what_of([&] { CNetworkMask::FromIpV6MaskText(c.text); }));
  }
}

TEST(NetworkMask, Ipv6GroupReadsHexLeniently) {
  // Leading space and a 0x prefix are skipped. Reading stops at the first non-hex character, so
  // abz reads as ab, and no digits reads as 0. A value above 16 bits, such as 0x12345, is capped
  // at 0xffff.
  EXPECT_EQ(0xff00, io::net::ParseIPv6Group("ff00"));
  EXPECT_EQ(0xff00, io::net::ParseIPv6Group(" 0xff00"));
  EXPECT_EQ(0xab, io::net::ParseIPv6Group("abz"));
  EXPECT_EQ(0, io::net::ParseIPv6Group("zz"));
  EXPECT_EQ(0xffff, io::net::ParseIPv6Group("12345"));
}

TEST(NetworkMask, BinaryFormIsThePrefixLengthInHostOrder) {
  // The mask is written and read back through the same device; host_order_bytes(24) gives the four
  // bytes of 24 as this machine stores them.
  auto device = boost::make_shared<net_test::memory_dev_t>();
  io::binary_stream_tt stream(device);
  CNetworkMask(24).Serialize(stream);
  EXPECT_EQ(net_test::host_order_bytes(24), device->bytes);
  CNetworkMask read_back;
  read_back.Deserialize(stream);
  EXPECT_EQ(CNetworkMask(24), read_back);
  EXPECT_EQ("24", read_back.ToString());
  // The second read finds the four bytes already consumed, so it fails with zero received against
  // four expected.
  EXPECT_EQ("Failed to retrieve value from the binary stream: received less bytes (0) than expected (4).",
            what_of([&] { read_back.Deserialize(stream); }));
}

}  // namespace
