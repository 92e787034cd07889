/*
 * Tests SAddrInfo, the resolve-preference ordering and CIpAvailabilityCache with entries built by
 * hand from address text, so no resolver runs. An IPv4 address and its IPv4-mapped IPv6 form are
 * treated as one address for text and availability, while other IPv6 addresses stay IPv6. The
 * ordering and cache tests compare address texts without ports.
 */
#include "net/addr_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/ip_availability_cache.h"
#include "net_test_support.h"

namespace {

using io::net::SAddrInfo;

// Any colon marks IPv6. entry.ai_addr points into storage, a local that dies on return, so tests
// that read the address later rely on SAddrInfo keeping its own copy; const_cast is needed because
// ai_addr is a non-const pointer.
SAddrInfo record(const std::string& text, uint16_t port = 80) {
  const bool v6 = text.find(':') != std::string::npos;
  const io::net::SSockAddrStorage storage =
      v6 ? net_test::ipv6_sockaddr(text, port) : net_test::ipv4_sockaddr(text, port);
  addrinfo entry = {};
  entry.ai_family = v6 ? AF_INET6 : AF_INET;
  entry.ai_socktype = SOCK_STREAM;
  entry.ai_protocol = IPPROTO_TCP;
  entry.ai_addrlen = v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  entry.ai_addr = const_cast<sockaddr*>(storage.Get());
  return SAddrInfo(entry);
}

std::vector<std::string> texts(const std::vector<SAddrInfo>& records) {
  std::vector<std::string> result;
  // Address text only, without the port, so the ordering tests compare addresses alone.
  for (const SAddrInfo& r : records) result.push_back(io::net::SockAddrToString(r.GetSockAddr()));
  return result;
}

TEST(AddrInfo, CopiesTheResolverEntry) {
  const SAddrInfo info = record("2001:db8::1", 443);
  EXPECT_EQ(SOCK_STREAM, info.socketType);
  EXPECT_EQ(IPPROTO_TCP, info.protocol);
  EXPECT_EQ(AF_INET6, info.family);
  EXPECT_EQ(sizeof(sockaddr_in6), info.addressLength);
  // IPv6 endpoint text puts the address in brackets before the port.
  EXPECT_EQ("[2001:db8::1]:443", io::net::SockAddrToEndpointString(info.GetSockAddr()));
}

TEST(AddrInfo, IPv4AndIPv4MappedShareTheirKey) {
  const SAddrInfo v4 = record("10.0.0.5");
  const SAddrInfo mapped = record("::ffff:10.0.0.5");
  EXPECT_TRUE(v4.IsIPv4OrMapped());
  EXPECT_TRUE(mapped.IsIPv4OrMapped());
  EXPECT_FALSE(record("::1").IsIPv4OrMapped());
  EXPECT_FALSE(record("fe80::1").IsIPv4OrMapped());
  EXPECT_EQ("10.0.0.5", io::net::AddrInfoToString(v4));
  // The mapped form prints as plain IPv4, which is what lets both share one key.
  EXPECT_EQ("10.0.0.5", io::net::AddrInfoToString(mapped));
  EXPECT_EQ("::1", io::net::AddrInfoToString(record("::1")));

  // The mapped address converts to a real IPv4 sockaddr with its port kept; a non-mapped IPv6
  // address throws instead.
  const io::net::SSockAddrStorage ipv4 = mapped.ToIPv4SockAddr();
  EXPECT_EQ("10.0.0.5:80", io::net::SockAddrToEndpointString(ipv4.Get()));
  EXPECT_EQ("Cannot convert IPv6 sockaddr to IPv4: '::1'", what_of([] { record("::1").ToIPv4SockAddr(); }));
}

// stable_sort keeps input order within each class: preference 0 keeps the whole input order, 1
// puts IPv4 and mapped entries first, 2 puts the other IPv6 entries first.
TEST(AddrInfo, ResolvePreferenceOrdersByFamilyClass) {
  const std::vector<SAddrInfo> input = {record("::1"), record("10.0.0.5"), record("fe80::1"),
                                        record("::ffff:10.0.0.6")};
  struct Case {
    uint32_t preference;
    std::vector<std::string> expected;
  };
  const Case cases[] = {{0, {"::1", "10.0.0.5", "fe80::1", "::ffff:10.0.0.6"}},
                        {1, {"10.0.0.5", "::ffff:10.0.0.6", "::1", "fe80::1"}},
                        {2, {"::1", "fe80::1", "10.0.0.5", "::ffff:10.0.0.6"}}};
  for (const Case& c : cases) {
    std::vector<SAddrInfo> sorted = input;
    std::stable_sort(sorted.begin(), sorted.end(), io::net::CResolvePreferenceOrder(c.preference));
    EXPECT_EQ(c.expected, texts(sorted)) << c.preference;
  }
}

TEST(AddrInfo, UnknownPreferenceFailsOnTheFirstComparison) {
  // An unknown preference is accepted at construction and throws only when two entries are
  // compared; sorting one element never compares, so it passes.
  const io::net::CResolvePreferenceOrder order(7);
  EXPECT_EQ("Wrong endpoint resolving preference. Skipped arguments: [7];",
            what_of([&] { order(record("::1"), record("10.0.0.5")); }));
  std::vector<SAddrInfo> one = {record("::1")};
  std::sort(one.begin(), one.end(), order);  // nothing to compare
}

TEST(IpAvailabilityCache, AvailableFirstUnavailableLastOthersInOrder) {
  io::net::CIpAvailabilityCache cache;
  const SAddrInfo a = record("10.0.0.1"), b = record("10.0.0.2"), c = record("::1"), d = record("10.0.0.4");
  // a is unavailable, c available, b and d unmarked: c moves to the front, a to the back, and b
  // and d keep their order.
  cache.MarkUnavailable(a);
  cache.MarkAvailable(c);
  std::vector<SAddrInfo> list = {a, b, c, d};
  cache.SortByAvailability(list);
  EXPECT_EQ((std::vector<std::string>{"::1", "10.0.0.2", "10.0.0.4", "10.0.0.1"}), texts(list));

  // The last mark wins, and the mapped form of an address is the same address.
  cache.MarkAvailable(record("::ffff:10.0.0.1"));
  // After the mapped form of a is marked available and c unavailable, a leads and c goes last.
  cache.MarkUnavailable(c);
  list = {a, b, c, d};
  cache.SortByAvailability(list);
  EXPECT_EQ((std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.4", "::1"}), texts(list));

  // Clear forgets every mark, so the list keeps its given order.
  cache.Clear();
  list = {c, b, a, d};
  cache.SortByAvailability(list);
  EXPECT_EQ((std::vector<std::string>{"::1", "10.0.0.2", "10.0.0.1", "10.0.0.4"}), texts(list));
}

TEST(IpAvailabilityCache, FailuresNameTheStepAndLeaveTheListAlone) {
  io::net::CIpAvailabilityCache cache;
  SAddrInfo broken = record("10.0.0.1");
  broken.family = AF_INET6;
  // Family 99 is unknown to the text conversion, so each step that needs the address text fails
  // and adds its own line to the trace chain.
  broken.address.Get()->sa_family = 99;
  EXPECT_EQ(
      "Unknown address family: '99'\n--tr:Failed to convert Addr info to str.\n"
      "--tr:Failed to mark address as available.",
      what_of([&] { cache.MarkAvailable(broken); }));
  EXPECT_EQ(
      "Unknown address family: '99'\n--tr:Failed to convert Addr info to str.\n"
      "--tr:Failed to mark address as unavailable.",
      what_of([&] { cache.MarkUnavailable(broken); }));
  cache.MarkUnavailable(record("10.0.0.2"));
  std::vector<SAddrInfo> list = {record("10.0.0.2"), broken};
  EXPECT_EQ(
      "Unknown address family: '99'\n--tr:Failed to convert Addr info to str.\n--tr:Failed to sort "
      "addresses.",
      what_of([&] { cache.SortByAvailability(list); }));
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("10.0.0.2", io::net::SockAddrToString(list[0].GetSockAddr()));
}

}  // namespace
