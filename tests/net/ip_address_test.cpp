/*
 * Tests the IPv4 and IPv6 address values: parsing text and the errors it raises, printing back,
 * equality, the binary form, and the literal checks that tell the two families apart. Binary tests
 * write to and read back from an in-memory device through a binary stream. IPv4 parsing accepts
 * only canonical dotted text, as the failure cases show, and each failure adds a trace line naming
 * the whole input. IPv6 Parse only splits off a zone at a single '%'. IsValid and IsLinkLocal
 * check the address part itself.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/exc_base.h"
#include "exc/runtime_exc_with_stack.h"
#include "io/binary_stream.h"
#include "net/ip_literals.h"
#include "net/ip_v4_address.h"
#include "net/ip_v6_address.h"
#include "net_test_support.h"

namespace {

using io::net::CIpV4Address;
using io::net::CIpV6Address;
using net_test::memory_dev_t;

// Writes the address through a binary stream into a fresh memory device and returns every byte
// written.
std::vector<unsigned char> serialized(const CIpV4Address& address) {
  auto device = boost::make_shared<memory_dev_t>();
  io::binary_stream_tt stream(device);
  address.Serialize(stream);
  return device->bytes;
}

TEST(IpV4Address, CanonicalTextsParseToTheirBytesAndPrintBack) {
  struct Case {
    std::string text;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {{"192.168.1.10", {0xC0, 0xA8, 0x01, 0x0A}},
                        {"0.0.0.0", {0, 0, 0, 0}},
                        {"255.255.255.255", {0xFF, 0xFF, 0xFF, 0xFF}}};
  for (const Case& c : cases) {
    const CIpV4Address address = CIpV4Address::Parse(c.text);
    EXPECT_EQ(c.bytes, serialized(address)) << c.text;
    EXPECT_EQ(c.text, address.ToString());
    EXPECT_TRUE(CIpV4Address::IsValid(c.text));
  }
  EXPECT_EQ(CIpV4Address::Parse("10.0.0.1"), CIpV4Address::Parse("10.0.0.1"));
  EXPECT_NE(CIpV4Address::Parse("10.0.0.1"), CIpV4Address::Parse("10.0.0.2"));
}

TEST(IpV4Address, NonCanonicalTextsFailWithTheReasonAndTheInputAsTrace) {
  struct Case {
    std::string text;
    std::string reason;
  };
  const std::string invalid = "Invalid IP address string.";
  // Non-canonical texts fail with the generic reason. A part that is not a number fails earlier
  // with the conversion's own message, which names the bad part; that part is empty for the double
  // dot.
  const Case cases[] = {
      {"192.168.001.10", invalid},  // leading zero, refused by the round trip
      {"+1.2.3.4", invalid},
      {"1.2.3.4 ", invalid},
      {"1.2.3.4.", invalid},  // a final dot adds no part
      {"1.2.3", invalid},
      {"1.2.3.4.5", invalid},
      {"", invalid},
      {"a.b.c.d", "Cannot convert string value to unsigned integer. Given string: [a]."},
      {"1..2.3", "Cannot convert string value to unsigned integer. Given string: []."},
  };
  for (const Case& c : cases) {
    // The expected text is the reason, then a trace line naming the whole input, and IsValid must
    // also return false for the same text.
    EXPECT_EQ(c.reason + "\n--tr:Failed to parse IP v4 address string [" + c.text + "].",
              what_of([&] { CIpV4Address::Parse(c.text); }));
    EXPECT_FALSE(CIpV4Address::IsValid(c.text)) << c.text;
  }
}

TEST(IpV4Address, NumberAboveAByteFailsWithTheCastMessage) {
  // 256 passes the number conversion but fails the cast to a byte, so the cast's message comes
  // first instead of the generic reason, and the last entry is the parse's trace line.
  try {
    CIpV4Address::Parse("1.2.3.256");
    FAIL() << "nothing thrown";
  } catch (const exc::CRuntimeExcWithStack& e) {
    EXPECT_EQ("Unable to cast value from [j] to [h]. Value: [256]", e.get_first_message());
    ASSERT_FALSE(e.get_entries().empty());
    EXPECT_EQ("Failed to parse IP v4 address string [1.2.3.256].", e.get_entries().back().text);
    EXPECT_TRUE(e.get_entries().back().trace);
  }
}

TEST(IpV4Address, TryParseStoresOnlyOnSuccess) {
  CIpV4Address value = CIpV4Address::Parse("10.1.2.3");
  // A failed TryParse leaves the target holding its earlier value.
  EXPECT_FALSE(CIpV4Address::TryParse("10.1.2", value));
  EXPECT_EQ("10.1.2.3", value.ToString());
  EXPECT_TRUE(CIpV4Address::TryParse("10.9.8.7", value));
  EXPECT_EQ("10.9.8.7", value.ToString());
}

TEST(IpV4Address, BinaryFormRoundTripsAndAShortReadLeavesTheValue) {
  auto device = boost::make_shared<memory_dev_t>();
  io::binary_stream_tt stream(device);
  CIpV4Address::Parse("192.0.2.1").Serialize(stream);
  CIpV4Address read_back;
  // The read starts at the first written byte because the device's read position is separate from
  // its appended bytes.
  read_back.Deserialize(stream);
  EXPECT_EQ("192.0.2.1", read_back.ToString());

  // Only three of the four needed bytes are there, so the read fails and `kept` keeps its earlier
  // content.
  auto short_device = boost::make_shared<memory_dev_t>(std::vector<unsigned char>{1, 2, 3});
  io::binary_stream_tt short_stream(short_device);
  CIpV4Address kept = CIpV4Address::Parse("10.0.0.1");
  EXPECT_EQ("Failed to retrieve value from the binary stream: received less bytes (3) than expected (4).",
            what_of([&] { kept.Deserialize(short_stream); }));
  EXPECT_EQ("10.0.0.1", kept.ToString());
}

TEST(IpV6Address, ParseSplitsTheZoneAndPrintsBack) {
  // Parse splits at the '%' into address and zone, and ToString joins them again.
  const CIpV6Address zoned = CIpV6Address::Parse("fe80::1%e1000g0");
  EXPECT_EQ("fe80::1", zoned.GetAddress());
  EXPECT_EQ("e1000g0", zoned.GetZone());
  EXPECT_EQ("fe80::1%e1000g0", zoned.ToString());

  // An empty zone prints without the '%'.
  const CIpV6Address empty_zone = CIpV6Address::Parse("fe80::1%");
  EXPECT_EQ("", empty_zone.GetZone());
  EXPECT_EQ("fe80::1", empty_zone.ToString());

  // The parse does not check the address itself.
  EXPECT_EQ("hello", CIpV6Address::Parse("hello").ToString());
  // Equality compares both the address and the zone.
  EXPECT_EQ(CIpV6Address::Parse("fe80::1%a"), CIpV6Address("fe80::1", "a"));
  EXPECT_NE(CIpV6Address::Parse("fe80::1%a"), CIpV6Address("fe80::1", "b"));
}

TEST(IpV6Address, ParseRefusesTwoZonesAndTheEmptyText) {
  // A second '%' and an empty text are the refusals shown here; both carry the trace line naming
  // the input.
  EXPECT_EQ("Invalid IP address string.\n--tr:Failed to parse IP v6 address string [a%b%c].",
            what_of([] { CIpV6Address::Parse("a%b%c"); }));
  EXPECT_EQ("Invalid IP address string.\n--tr:Failed to parse IP v6 address string [].",
            what_of([] { CIpV6Address::Parse(""); }));
  CIpV6Address value("::1", "");
  EXPECT_FALSE(CIpV6Address::TryParse("a%b%c", value));
  EXPECT_EQ("::1", value.ToString());
  // TryParse accepts any text with at most one '%', as the plain word shows.
  EXPECT_TRUE(CIpV6Address::TryParse("hello", value));
  EXPECT_EQ("hello", value.ToString());
}

TEST(IpV6Address, IsValidNeedsAnIPv6AddressPart) {
  EXPECT_TRUE(CIpV6Address::IsValid("fe80::1%x"));
  EXPECT_TRUE(CIpV6Address::IsValid("::1"));
  // Unlike Parse, IsValid checks the address part, so a plain word and an IPv4 literal are
  // refused.
  EXPECT_FALSE(CIpV6Address::IsValid("hello"));
  EXPECT_FALSE(CIpV6Address::IsValid("1.2.3.4"));
  EXPECT_FALSE(CIpV6Address::IsValid("a%b%c"));
  EXPECT_FALSE(CIpV6Address::IsValid(""));
}

TEST(IpV6Address, LinkLocalCoversFe80To10AndRefusesNonIPv6) {
  // Link-local here means fe80::/10, whose range ends at febf, so fec0 falls outside it.
  EXPECT_TRUE(CIpV6Address::Parse("fe80::1").IsLinkLocal());
  EXPECT_TRUE(CIpV6Address::Parse("febf::1%x").IsLinkLocal());
  EXPECT_FALSE(CIpV6Address::Parse("fec0::1").IsLinkLocal());
  EXPECT_FALSE(CIpV6Address::Parse("::1").IsLinkLocal());
  try {
    // An address part that is not IPv6 makes IsLinkLocal throw an errno exception whose text
    // starts with the system's error text.
    CIpV6Address::Parse("1.2.3.4").IsLinkLocal();
    FAIL() << "nothing thrown";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(posix::errno_exc_t::GetErrorText(e.GetErrno()) +
                  "\nFailed to parse an IPv6 address from the input string: 1.2.3.4.",
              e.what());
  }
}

TEST(IpV6Address, BinaryFormIsTwoStringsAndRoundTrips) {
  auto device = boost::make_shared<memory_dev_t>();
  io::binary_stream_tt stream(device);
  CIpV6Address("fe80::1", "e0").Serialize(stream);
  // Each string is written as a 32-bit length in host byte order followed by its characters: 7 for
  // fe80::1, then 2 for e0.
  std::vector<unsigned char> expected = net_test::host_order_bytes(7);
  for (char c : std::string("fe80::1")) expected.push_back(c);
  for (unsigned char c : net_test::host_order_bytes(2)) expected.push_back(c);
  for (char c : std::string("e0")) expected.push_back(c);
  EXPECT_EQ(expected, device->bytes);
  CIpV6Address read_back;
  read_back.Deserialize(stream);
  EXPECT_EQ("fe80::1%e0", read_back.ToString());
}

TEST(IpLiterals, TellIPv4FromIPv6AndIgnoreTheZone) {
  // These look only at the literal form: a host name is neither family, and IsIPv6Address ignores
  // a zone and accepts the IPv4-mapped form.
  EXPECT_TRUE(io::net::IsIPv4Address("10.1.2.3"));
  EXPECT_FALSE(io::net::IsIPv4Address("::1"));
  EXPECT_FALSE(io::net::IsIPv4Address("backupsrv"));
  EXPECT_TRUE(io::net::IsIPv6Address("fe80::1%anything"));
  EXPECT_TRUE(io::net::IsIPv6Address("::ffff:10.1.2.3"));
  EXPECT_FALSE(io::net::IsIPv6Address("1.2.3.4"));
  EXPECT_FALSE(io::net::IsIPv6Address(":"));
}

}  // namespace
