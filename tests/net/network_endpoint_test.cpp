/*
 * Tests parsing, printing, comparing and the list helpers of network endpoints against exact
 * texts. Parse splits text into a host and a port. For IPv4 literals it also fills GetAddress with
 * an IPv4-mapped form. A failure carries a reason followed by a trace line that quotes the input.
 * Equality and ordering look only at host text and port, so two endpoints with the same address
 * can still differ. Further tests cover building, joining, splitting and reordering endpoint
 * vectors, localhost detection and IPv6 bracketing.
 */
#include "net/network_endpoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net_test_support.h"

namespace {

using io::net::CNetworkEndpoint;
using endpoints_t = std::vector<CNetworkEndpoint>;

// Builds the full text a failed parse is expected to produce: the reason, a newline, then a trace
// line quoting the whole input between brackets.
std::string parse_failure(const std::string& text, const std::string& reason) {
  return reason + "\n--tr:Failed to parse IP endpoint string: [" + text + "].";
}

TEST(NetworkEndpoint, ParseGivesHostAddressAndPort) {
  struct Case {
    std::string text;
    std::string host;
    std::string address;
    int32_t port;
    std::string printed;
  };
  const Case cases[] = {
      {"backupsrv:10005", "backupsrv", "backupsrv", 10005, "backupsrv:10005"},
      {"10.1.2.3:6160", "10.1.2.3", "::ffff:10.1.2.3", 6160, "10.1.2.3:6160"},
      {"0.0.0.0:80", "0.0.0.0", "::", 80, "0.0.0.0:80"},
      {"[fe80::1%e1000g0]:80", "fe80::1%e1000g0", "fe80::1%e1000g0", 80, "[fe80::1%e1000g0]:80"},
      {"fe80::1:443", "fe80::1", "fe80::1", 443, "[fe80::1]:443"},  // bare form: the last ':' separates
      {"[name]:80", "[name]", "[name]", 80, "[name]:80"},           // two parts keep the brackets
      {"host:0", "host", "host", 0, "host:0"},
      {"host:65535", "host", "host", 65535, "host:65535"},
  };
  for (const Case& c : cases) {
    const CNetworkEndpoint endpoint = CNetworkEndpoint::Parse(c.text);
    // Streaming the input text after each check names the failing row when several cases run in
    // one test.
    EXPECT_EQ(c.host, endpoint.GetHost()) << c.text;
    EXPECT_EQ(c.address, endpoint.GetAddress()) << c.text;
    EXPECT_EQ(c.port, endpoint.GetPort()) << c.text;
    EXPECT_EQ(c.printed, endpoint.ToString()) << c.text;
  }
}

TEST(NetworkEndpoint, ParseFailuresNameTheReasonAndTheInput) {
  struct Case {
    std::string text;
    std::string reason;
  };
  const std::string format = "Invalid endpoint string format.";
  // "::1" splits at its last colon into host ":" and port "1", so the error is about the host, not
  // the port. A port with no digits fails in integer conversion. Ports that are out of range,
  // signed, followed by other characters or overflowing all fail the port check, which quotes the
  // port text.
  const Case cases[] = {
      {"backupsrv", format},
      {"backupsrv:", format},
      {"", format},
      {"::1", "[:] is not a valid IPv6 address"},
      {"host:abc", "Cannot convert string value to signed integer. Given string: [abc]."},
      {"host:65536", "Invalid endpoint port [65536]."},
      {"host:70000", "Invalid endpoint port [70000]."},
      {"host:80abc", "Invalid endpoint port [80abc]."},
      {"host:-1", "Invalid endpoint port [-1]."},
      {"host:+80", "Invalid endpoint port [+80]."},
      {"host:99999999999999999999", "Invalid endpoint port [99999999999999999999]."},
      {"[fe80::1]:70000", "Invalid endpoint port [70000]."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_failure(c.text, c.reason), what_of([&] { CNetworkEndpoint::Parse(c.text); }));
  }
}

TEST(NetworkEndpoint, ComparisonsUseHostAndPortOnly) {
  const CNetworkEndpoint v4("10.1.2.3", 80);
  const CNetworkEndpoint mapped("::ffff:10.1.2.3", 80);
  // Both endpoints resolve to the same mapped address, yet they compare unequal because their host
  // texts differ.
  EXPECT_EQ(v4.GetAddress(), mapped.GetAddress());
  EXPECT_NE(v4, mapped);
  EXPECT_EQ(v4, CNetworkEndpoint("10.1.2.3", 80));
  EXPECT_NE(v4, CNetworkEndpoint("10.1.2.3", 81));

  EXPECT_TRUE(CNetworkEndpoint("a", 9) < CNetworkEndpoint("ab", 1));  // shorter text first
  EXPECT_TRUE(CNetworkEndpoint("a", -1) < CNetworkEndpoint("a", 0));  // port as a signed number
  // Hosts decide first: "b" does not sort before "a" even though its port is smaller.
  EXPECT_FALSE(CNetworkEndpoint("b", 1) < CNetworkEndpoint("a", 2));
  EXPECT_TRUE(CNetworkEndpoint("a", 1) < CNetworkEndpoint("\xC3", 1));  // bytes compared unsigned

  // A default endpoint is empty, but an empty host with a port is not, so IsEmpty looks at more
  // than the host text.
  EXPECT_TRUE(CNetworkEndpoint().IsEmpty());
  EXPECT_FALSE(CNetworkEndpoint("", 1).IsEmpty());
  // SetPort replaces only the port, and ToString shows the new value with the old host.
  CNetworkEndpoint moved("a", 1);
  moved.SetPort(2);
  EXPECT_EQ("a:2", moved.ToString());
}

TEST(NetworkEndpoint, ListTexts) {
  // Entries are joined with "; " and IPv6 hosts are bracketed; an empty list gives empty text.
  EXPECT_EQ("10.1.2.3:80; [::1]:80",
            io::net::EndpointsToString({CNetworkEndpoint("10.1.2.3", 80), CNetworkEndpoint("::1", 80)}));
  EXPECT_EQ("", io::net::EndpointsToString({}));
  // A trailing separator is accepted and an empty string gives an empty list.
  EXPECT_EQ((endpoints_t{CNetworkEndpoint("a", 1), CNetworkEndpoint("b", 2)}),
            io::net::ParseEndpointList("a:1; b:2;"));
  EXPECT_EQ((endpoints_t{CNetworkEndpoint("a", 1), CNetworkEndpoint("b", 2)}),
            io::net::ParseEndpointList("a:1; b:2"));
  EXPECT_EQ(endpoints_t{}, io::net::ParseEndpointList(""));
  // An empty entry between separators, or a trailing run of spaces, fails as an endpoint with
  // empty text, so the trace quotes an empty input.
  EXPECT_EQ(parse_failure("", "Invalid endpoint string format."),
            what_of([] { io::net::ParseEndpointList("a:1;;b:2"); }));
  EXPECT_EQ(parse_failure("", "Invalid endpoint string format."),
            what_of([] { io::net::ParseEndpointList("a:1;  "); }));
  // ParseEndpoints parses each string separately, and its failure quotes only the offending
  // element, here "b".
  EXPECT_EQ((endpoints_t{CNetworkEndpoint("a", 1), CNetworkEndpoint("::1", 2)}),
            io::net::ParseEndpoints({"a:1", "[::1]:2"}));
  EXPECT_EQ(parse_failure("b", "Invalid endpoint string format."), what_of([] {
              io::net::ParseEndpoints({"a:1", "b"});
            }));
  // MakeEndpoints gives every host the same port, and an IPv4 host still gets its mapped address.
  const endpoints_t made = io::net::MakeEndpoints({"a", "10.0.0.1"}, 7);
  EXPECT_EQ((endpoints_t{CNetworkEndpoint("a", 7), CNetworkEndpoint("10.0.0.1", 7)}), made);
  EXPECT_EQ("::ffff:10.0.0.1", made[1].GetAddress());
}

TEST(NetworkEndpoint, MoveToFrontKeepsTheOrderOfTheOthers) {
  const CNetworkEndpoint a("a", 1), b("b", 1), c("c", 1), d("d", 1);
  struct Case {
    endpoints_t list;
    CNetworkEndpoint front;
    endpoints_t expected;
  };
  // The rows move an element already present, put an absent one in front, fill an empty list, and
  // use a duplicate. With a already first, {a, b, a} stays unchanged, so duplicates are neither
  // removed nor gathered.
  const Case cases[] = {
      {{a, b, c}, b, {b, a, c}}, {{a, b}, d, {d, a, b}}, {{}, d, {d}}, {{a, b, a}, a, {a, b, a}}};
  for (const Case& row : cases) {
    endpoints_t list = row.list;
    io::net::MoveEndpointToFront(list, row.front);
    EXPECT_EQ(row.expected, list) << io::net::EndpointsToString(row.list);
  }
  endpoints_t list = {a, b, c};
  // The argument refers into the list being reordered; c must still arrive at the front while the
  // other elements shift.
  io::net::MoveEndpointToFront(list, list[2]);  // an element of the list itself
  EXPECT_EQ((endpoints_t{c, a, b}), list);
}

TEST(NetworkEndpoint, AllEqualAndLocalhostHelpers) {
  const CNetworkEndpoint a("a", 1), b("b", 1);
  // The three rows agree with checking each element of the first list against the second: a
  // repeated a passes, b missing from {a} fails, and an empty first list passes.
  EXPECT_TRUE(io::net::AreAllEndpointsEqual({a, a}, {a}));
  EXPECT_FALSE(io::net::AreAllEndpointsEqual({a, b}, {a}));
  EXPECT_TRUE(io::net::AreAllEndpointsEqual({}, {a, b}));

  // The IPv6 loopback comes first, then the IPv4 loopback, which carries its mapped address.
  const endpoints_t local = io::net::GetLocalhostEndpoints(6160);
  ASSERT_EQ(2u, local.size());
  EXPECT_EQ("[::1]:6160", local[0].ToString());
  EXPECT_EQ("127.0.0.1:6160", local[1].ToString());
  EXPECT_EQ("::ffff:127.0.0.1", local[1].GetAddress());

  // Only exact texts match: other case, another loopback-range address, empty text and a trailing
  // space are all refused.
  for (const char* host : {"::ffff:127.0.0.1", "::1", "127.0.0.1", "localhost", "ip6-localhost"}) {
    EXPECT_TRUE(io::net::IsLocalhost(host)) << host;
  }
  for (const char* host : {"LOCALHOST", "127.0.0.2", "", "localhost "}) {
    EXPECT_FALSE(io::net::IsLocalhost(host)) << host;
  }
  // Brackets are added only to IPv6 text, and the zone suffix stays inside them.
  EXPECT_EQ("[fe80::1%x]", io::net::BracketIPv6Host("fe80::1%x"));
  EXPECT_EQ("10.0.0.1", io::net::BracketIPv6Host("10.0.0.1"));
}

TEST(NetworkEndpoint, IPv4MappedTextOfALiteral) {
  EXPECT_EQ("::ffff:10.1.2.3", io::net::ToIPv4MappedAddress("10.1.2.3"));
  EXPECT_EQ("::", io::net::ToIPv4MappedAddress("0.0.0.0"));
  EXPECT_EQ("Invalid argument\nCan't convert address [backupsrv] from IPv4 to IPv4-mapped",
            what_of([] { io::net::ToIPv4MappedAddress("backupsrv"); }));
}

}  // namespace
