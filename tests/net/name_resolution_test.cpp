/*
 * Tests name resolution into SAddrInfo records for a TCP stream socket. IPv4 literals come back as
 * IPv4-mapped IPv6 addresses with the requested port. Resolver errors carry the gai_strerror text.
 * The network policy refuses literals of a disabled family before any lookup. The policy tests run
 * in child processes, so their DisableIPv4 and DisableIPv6 calls stay out of the other tests.
 */
#include "net/name_resolution.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "net/network_policy.h"
#include "net/socket_address.h"
#include "net_test_support.h"

namespace {

using io::net::CNetworkPolicy;
using io::net::GetAddrInfoFromName;
using io::net::SAddrInfo;
using net_test::run_in_child;

// Every test asks for a TCP stream socket; only the name and the port vary.
std::vector<SAddrInfo> resolve(const char* name, uint16_t port = 80) {
  return GetAddrInfoFromName(name, port, SOCK_STREAM, IPPROTO_TCP);
}

TEST(NameResolution, IPv4LiteralResolvesAsIPv4MappedWithItsPort) {
  // With both families allowed, an IPv4 literal yields one AF_INET6 record whose text is
  // ::ffff:127.0.0.1.
  const std::vector<SAddrInfo> infos = resolve("127.0.0.1", 443);
  ASSERT_EQ(1u, infos.size());
  EXPECT_EQ(AF_INET6, infos[0].family);
  EXPECT_EQ(SOCK_STREAM, infos[0].socketType);
  EXPECT_EQ(sizeof(sockaddr_in6), infos[0].addressLength);
  EXPECT_TRUE(infos[0].IsIPv4OrMapped());
  EXPECT_EQ("::ffff:127.0.0.1", io::net::SockAddrToString(infos[0].GetSockAddr()));
  EXPECT_EQ(443, io::net::GetSockAddrPort(infos[0].GetSockAddr()));

  // localhost may resolve to several records, and each must be a loopback address of either
  // family.
  const std::vector<SAddrInfo> local = resolve("localhost");
  ASSERT_FALSE(local.empty());
  for (const SAddrInfo& info : local) {
    const std::string text = io::net::AddrInfoToString(info);
    EXPECT_TRUE(text == "::1" || text.compare(0, 4, "127.") == 0) << text;
  }
}

TEST(NameResolution, ResolverFailureCarriesTheResolversText) {
  // No resolver serves a datagram socket over TCP; the refusal needs no name service.
  EXPECT_EQ("Failed to resolve name: 127.0.0.1. Error: " + std::string(gai_strerror(EAI_SOCKTYPE)),
            what_of([] { GetAddrInfoFromName("127.0.0.1", 80, SOCK_DGRAM, IPPROTO_TCP); }));
}

TEST(NameResolution, DisabledIPv4RefusesItsLiteralsAndAsksForIPv6Only) {
  EXPECT_EQ(
      "", run_in_child([] {
        CNetworkPolicy::Instance()->DisableIPv4();
        // The policy refuses the IPv4 literal with its own message, without a resolver error.
        const std::string what = what_of([] { resolve("192.0.2.1"); });
        if (what !=
            "io::net::GetAddrInfoFromName: cannot resolve IPv4 address [192.0.2.1]. IPv4 is "
            "disabled by policy") {
          return "literal: " + what;
        }
        // ::1 must still resolve, as one plain IPv6 record that is not IPv4-mapped.
        const std::vector<SAddrInfo> infos = resolve("::1");
        if (infos.size() != 1 || infos[0].family != AF_INET6 || infos[0].IsIPv4OrMapped()) {
          return std::string("::1 not resolved as plain IPv6");
        }
        // "localhost" has only an IPv4 address here: without IPv4-mapped results nothing is left.
        if (what_of([] { resolve("localhost"); }).compare(0, 34, "Failed to resolve name: localhost.") != 0) {
          return std::string("localhost resolved to IPv4-mapped addresses");
        }
        return std::string();
      }));
}

TEST(NameResolution, DisabledIPv6RefusesItsLiteralsAndAsksForIPv4) {
  EXPECT_EQ("", run_in_child([] {
              CNetworkPolicy::Instance()->DisableIPv6();
              const std::string what = what_of([] { resolve("::1"); });
              if (what !=
                  "io::net::GetAddrInfoFromName: cannot resolve IPv6 address [::1]. IPv6 is disabled "
                  "by policy") {
                return "literal: " + what;
              }
              // With IPv6 disabled, an IPv4 literal comes back as one plain AF_INET record instead
              // of a mapped one.
              const std::vector<SAddrInfo> infos = resolve("127.0.0.1");
              if (infos.size() != 1 || infos[0].family != AF_INET ||
                  io::net::SockAddrToString(infos[0].GetSockAddr()) != "127.0.0.1") {
                return std::string("127.0.0.1 not resolved as plain IPv4");
              }
              return std::string();
            }));
}

}  // namespace
