/*
 * Tests how local IP addresses are collected from a table of interface entries. Entries without an
 * address, loopback entries, over-long names and missing netmasks are dropped, each with its own
 * log line, and the remaining entries of the requested family become records. Made-up tables reach
 * CollectLocalIpAddresses through its reader argument. The last two tests walk the real
 * interfaces; one runs in a child process so that disabling IPv6 in the policy does not reach
 * other tests.
 */
#include "net/local_ip_addresses.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <sstream>
#include <string>
#include <vector>

#include "net/network_policy.h"
#include "net_test_support.h"

namespace {

using io::net::SInterfaceEntry;
using io::net::SLocalIpAddress;

// Prints each record as (isIPv6, address, netmask, scopeId, adapterName), so a whole result can be
// compared as one string.
std::string describe(const std::vector<SLocalIpAddress>& addresses) {
  std::ostringstream text;
  for (const SLocalIpAddress& a : addresses) {
    text << "(" << a.isIPv6 << ", " << a.address << ", " << a.netmask << ", " << a.scopeId << ", "
         << a.adapterName << ")";
  }
  return text.str();
}

// Builds an IPv4 entry with port 0; an empty mask leaves hasNetmask false and the netmask unset.
SInterfaceEntry ipv4_entry(const std::string& name, const std::string& address, const std::string& mask,
                           unsigned int flags = IFF_UP) {
  SInterfaceEntry entry;
  entry.name = name;
  entry.hasAddress = true;
  entry.address = net_test::ipv4_sockaddr(address, 0);
  entry.hasNetmask = !mask.empty();
  if (entry.hasNetmask) entry.netmask = net_test::ipv4_sockaddr(mask, 0);
  entry.flags = flags;
  return entry;
}

// IPv6 entries always carry a netmask and the given scope id, and the collected record keeps that
// scope id.
SInterfaceEntry ipv6_entry(const std::string& name, const std::string& address, const std::string& mask,
                           uint32_t scope) {
  SInterfaceEntry entry;
  entry.name = name;
  entry.hasAddress = true;
  entry.address = net_test::ipv6_sockaddr(address, 0, scope);
  entry.hasNetmask = true;
  entry.netmask = net_test::ipv6_sockaddr(mask, 0);
  entry.flags = IFF_UP;
  return entry;
}

TEST(LocalIpAddresses, MadeUpEntriesAreFilteredWithTheirReasons) {
  logging_test::log_capture_t capture;
  SInterfaceEntry no_address;
  no_address.name = "bare0";
  // For AF_INET only test0's IPv4 entry survives. lo is a loopback, the sixteen-character name is
  // refused, test1 has no netmask, the nameless first entry has no address, and the IPv6 entry is
  // the other family.
  const std::vector<SInterfaceEntry> table = {
      no_address,
      ipv4_entry("lo", "127.0.0.1", "255.0.0.0", IFF_UP | IFF_LOOPBACK),
      ipv4_entry("test0", "192.0.2.10", "255.255.255.0"),
      ipv6_entry("test0", "fe80::1", "ffff:ffff:ffff:ffff::", 2),
      ipv4_entry("abcdefghijklmnop", "192.0.2.11", "255.255.255.0"),
      ipv4_entry("test1", "192.0.2.12", ""),
  };
  // The reader returns the same table on each call, so both families are collected from it.
  const auto read = [&] { return table; };

  EXPECT_EQ("(0, 192.0.2.10, 255.255.255.0, 0, test0)",
            describe(io::net::CollectLocalIpAddresses(AF_INET, read)));
  EXPECT_EQ((std::vector<std::string>{"         | Collecting IPv4 addresses list."}),
            net_test::lines_with(capture, "Collecting"));
  EXPECT_EQ((std::vector<std::string>{"         |     IP adapter lo is a loopback interface."}),
            net_test::lines_with(capture, "loopback"));
  EXPECT_EQ((std::vector<std::string>{"         | WARN|Invalid adapter name: abcdefghijklmnop"}),
            net_test::lines_with(capture, "Invalid adapter"));
  EXPECT_EQ((std::vector<std::string>{"         | WARN|Unable to get adapter netmask"}),
            net_test::lines_with(capture, "netmask"));

  EXPECT_EQ("(1, fe80::1, ffff:ffff:ffff:ffff::, 2, test0)",
            describe(io::net::CollectLocalIpAddresses(AF_INET6, read)));
}

TEST(LocalIpAddresses, IPv6MaskThatCannotBePrintedEndsTheWalk) {
  logging_test::log_capture_t capture;
  SInterfaceEntry entry = ipv6_entry("test0", "fe80::1", "ffff::", 2);
  // Zeroing the mask's family makes it unprintable, and the collector then throws instead of
  // skipping the entry.
  entry.netmask.Get()->sa_family = 0;
  EXPECT_EQ("Unknown address family: '0'", what_of([&] {
              io::net::CollectLocalIpAddresses(AF_INET6, [&] { return std::vector<SInterfaceEntry>{entry}; });
            }));
}

TEST(LocalIpAddresses, OtherFamiliesGiveNothingAndNoLine) {
  logging_test::log_capture_t capture;
  // AF_UNIX yields an empty list and no collecting line at all.
  EXPECT_TRUE(io::net::CollectLocalIpAddresses(AF_UNIX).empty());
  EXPECT_TRUE(net_test::lines_with(capture, "Collecting").empty());
}

TEST(LocalIpAddresses, RealWalkSkipsLoopback) {
  logging_test::log_capture_t capture;
  // The real interfaces vary between hosts, so the test only checks that loopback addresses are
  // absent and that lo was logged as skipped.
  const std::vector<SLocalIpAddress> all = io::net::GetAllLocalIpAddresses();
  for (const SLocalIpAddress& address : all) {
    EXPECT_NE("lo", address.adapterName);
    EXPECT_NE("127.0.0.1", address.address);
    EXPECT_NE("::1", address.address);
  }
  const std::vector<std::string> loopback_lines = net_test::lines_with(capture, "IP adapter lo ");
  ASSERT_FALSE(loopback_lines.empty());
  EXPECT_EQ("         |     IP adapter lo is a loopback interface.", loopback_lines.front());

  std::vector<std::string> texts;
  for (const SLocalIpAddress& address : all) texts.push_back(address.address);
  // GetLocalIpAddresses returns the same addresses as plain text, in the same order.
  EXPECT_EQ(texts, io::net::GetLocalIpAddresses());
}

TEST(LocalIpAddresses, DisabledIPv6IsNeitherCollectedNorLogged) {
  // The child returns an empty string when every check passes, or a short reason naming the first
  // one that failed.
  EXPECT_EQ("", net_test::run_in_child([] {
              io::net::CNetworkPolicy::Instance()->DisableIPv6();
              logging_test::log_capture_t capture;
              for (const SLocalIpAddress& address : io::net::GetAllLocalIpAddresses()) {
                if (address.isIPv6 != 0) return "IPv6 record " + address.address;
              }
              // With IPv6 disabled, only the IPv4 collecting line is logged.
              if (net_test::lines_with(capture, "Collecting") !=
                  std::vector<std::string>{"         | Collecting IPv4 addresses list."}) {
                return std::string("collecting lines");
              }
              return std::string();
            }));
}

}  // namespace
