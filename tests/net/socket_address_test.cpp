/*
 * Tests helpers over raw socket addresses held in SSockAddrStorage. They cover plain and endpoint
 * text by family, port and length, conversion between IPv4 and IPv4-mapped IPv6, IPv6 prefix
 * masking and parsing of address literals. Addresses are built by the ipv4_sockaddr and
 * ipv6_sockaddr helpers or by unix_sockaddr below. An unsupported family or the wrong kind of
 * address must fail with a message quoting the family number or the address.
 */
#include "net/socket_address.h"

#include <gtest/gtest.h>

#include <sys/un.h>

#include <cstring>
#include <string>

#include "net_test_support.h"

namespace {

using io::net::SSockAddrStorage;
using net_test::ipv4_sockaddr;
using net_test::ipv6_sockaddr;

// Copies at most one byte less than sun_path holds, so a longer path is cut short instead of
// overrunning the field.
SSockAddrStorage unix_sockaddr(const std::string& path) {
  SSockAddrStorage storage;
  sockaddr_un* un = reinterpret_cast<sockaddr_un*>(storage.Get());
  un->sun_family = AF_UNIX;
  std::strncpy(un->sun_path, path.c_str(), sizeof un->sun_path - 1);
  return storage;
}

TEST(SocketAddress, TextsByFamily) {
  const SSockAddrStorage v4 = ipv4_sockaddr("192.0.2.1", 443);
  const SSockAddrStorage v6 = ipv6_sockaddr("2001:db8::1", 443, 3);
  const SSockAddrStorage un = unix_sockaddr("/var/run/agent.sock");
  // Plain text has no port, while endpoint text adds the port, bracketing IPv6. A Unix path prints
  // the same both ways.
  EXPECT_EQ("192.0.2.1", io::net::SockAddrToString(v4.Get()));
  EXPECT_EQ("192.0.2.1:443", io::net::SockAddrToEndpointString(v4.Get()));
  EXPECT_EQ("2001:db8::1", io::net::SockAddrToString(v6.Get()));  // no scope id
  EXPECT_EQ("[2001:db8::1]:443", io::net::SockAddrToEndpointString(v6.Get()));
  EXPECT_EQ("/var/run/agent.sock", io::net::SockAddrToString(un.Get()));
  EXPECT_EQ("/var/run/agent.sock", io::net::SockAddrToEndpointString(un.Get()));
  EXPECT_EQ(443, io::net::GetSockAddrPort(v4.Get()));
  EXPECT_EQ(443, io::net::GetSockAddrPort(v6.Get()));

  // Each length is the size of its family's own address structure.
  EXPECT_EQ(sizeof(sockaddr_in), io::net::GetSockAddrLength(v4.Get()));
  EXPECT_EQ(sizeof(sockaddr_in6), io::net::GetSockAddrLength(v6.Get()));
  EXPECT_EQ(sizeof(sockaddr_un), io::net::GetSockAddrLength(un.Get()));
}

TEST(SocketAddress, UnknownFamilyIsRefusedByEveryText) {
  SSockAddrStorage other;
  other.Get()->sa_family = 99;
  // An unknown family still gets a length, that of sockaddr_in6, but every text and port call
  // refuses it.
  EXPECT_EQ(sizeof(sockaddr_in6), io::net::GetSockAddrLength(other.Get()));
  EXPECT_EQ("Unknown address family: '99'", what_of([&] { io::net::SockAddrToString(other.Get()); }));
  EXPECT_EQ("Unknown address family: '99'", what_of([&] { io::net::SockAddrToEndpointString(other.Get()); }));
  EXPECT_EQ("Unknown address family: '99'", what_of([&] { io::net::GetSockAddrPort(other.Get()); }));
  const SSockAddrStorage un = unix_sockaddr("/p");
  // A Unix address has no port, so GetSockAddrPort refuses its family too.
  EXPECT_EQ("Unknown address family: '1'", what_of([&] { io::net::GetSockAddrPort(un.Get()); }));
}

TEST(SocketAddress, IPv4AndIPv4MappedConvertBothWays) {
  const SSockAddrStorage v4 = ipv4_sockaddr("192.0.2.1", 80);
  // Mapping keeps the port and yields an IPv6 address of the ::ffff: form. Comparing the whole
  // storage bytes shows no other field differs from a directly built mapped address.
  const SSockAddrStorage mapped = io::net::ToIPv4MappedSockAddr(v4.Get());
  EXPECT_EQ(AF_INET6, mapped.Get()->sa_family);
  EXPECT_EQ("[::ffff:192.0.2.1]:80", io::net::SockAddrToEndpointString(mapped.Get()));
  const SSockAddrStorage expected_mapped = ipv6_sockaddr("::ffff:192.0.2.1", 80);
  EXPECT_EQ(0, std::memcmp(expected_mapped.bytes, mapped.bytes, sizeof mapped.bytes));

  // Converting back yields storage byte-identical to the original IPv4 address.
  const SSockAddrStorage back = io::net::FromIPv4MappedSockAddr(mapped.Get());
  EXPECT_EQ(0, std::memcmp(v4.bytes, back.bytes, sizeof back.bytes));

  const SSockAddrStorage v6 = ipv6_sockaddr("2001:db8::1", 80);
  // Each direction refuses the wrong input: plain IPv6 cannot be unmapped, IPv4 cannot be
  // unmapped, and plain IPv6 cannot be mapped.
  EXPECT_EQ("Address '2001:db8::1' is not IPv4-Mapped",
            what_of([&] { io::net::FromIPv4MappedSockAddr(v6.Get()); }));
  EXPECT_EQ("Cannot convert address '192.0.2.1' from IPv4-mapped to IPv4",
            what_of([&] { io::net::FromIPv4MappedSockAddr(v4.Get()); }));
  EXPECT_EQ("Cannot convert address '2001:db8::1' to IPv4-mapped",
            what_of([&] { io::net::ToIPv4MappedSockAddr(v6.Get()); }));
}

TEST(SocketAddress, IPv6PrefixZeroesTheHostBitsAndKeepsTheRest) {
  // The extra arguments give non-zero values, and the loop checks they survive masking along with
  // the port.
  const SSockAddrStorage source = ipv6_sockaddr("2001:db8:abcd:1234::1", 443, 7, 0x12345);
  const sockaddr_in6& address = *reinterpret_cast<const sockaddr_in6*>(source.Get());
  struct Case {
    int prefix;
    std::string expected;
  };
  // Masking keeps that many leading bits; for example, 36 keeps the top 4 bits of abcd, giving
  // a000. Prefixes of 0, and of 128 and above, leave the address whole, while 127 clears only the
  // last bit, turning ::1 into ::.
  const Case cases[] = {{32, "2001:db8::"},
                        {36, "2001:db8:a000::"},
                        {0, "2001:db8:abcd:1234::1"},
                        {128, "2001:db8:abcd:1234::1"},
                        {200, "2001:db8:abcd:1234::1"},
                        {127, "2001:db8:abcd:1234::"}};
  for (const Case& c : cases) {
    const sockaddr_in6 masked = io::net::ApplyIPv6Prefix(address, static_cast<uint8_t>(c.prefix));
    EXPECT_EQ(c.expected, io::net::SockAddrToString(reinterpret_cast<const sockaddr*>(&masked))) << c.prefix;
    EXPECT_EQ(address.sin6_port, masked.sin6_port);
    EXPECT_EQ(address.sin6_scope_id, masked.sin6_scope_id);
    EXPECT_EQ(address.sin6_flowinfo, masked.sin6_flowinfo);
  }
}

TEST(SocketAddress, ParseByFamily) {
  // The result is in network byte order: the first octet, 192, is the first byte in memory, and
  // the last octet, 1, is the fourth.
  const uint32_t v4 = io::net::ParseIPv4Address("192.0.2.1");
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&v4);
  EXPECT_EQ(192, bytes[0]);
  EXPECT_EQ(1, bytes[3]);
  const in6_addr v6 = io::net::ParseIPv6Address("2001:db8::1");
  EXPECT_EQ(0x20, v6.s6_addr[0]);
  EXPECT_EQ(0x01, v6.s6_addr[15]);
  // Each parser accepts only its own family, and one shared message naming the text is used for
  // both.
  EXPECT_EQ("[2001:db8::1] doesn't contain correct IPv4 or IPv6 address",
            what_of([] { io::net::ParseIPv4Address("2001:db8::1"); }));
  EXPECT_EQ("[192.0.2.1] doesn't contain correct IPv4 or IPv6 address",
            what_of([] { io::net::ParseIPv6Address("192.0.2.1"); }));
}

}  // namespace
