#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace io {
namespace net {

// A remote TCP service: the host as given (name or literal, IPv6 without brackets), the port, and
// the address used for connecting, which is the host text except that an IPv4 literal becomes its
// IPv4-mapped IPv6 text (0.0.0.0 becomes ::). Comparisons use the host text and the port only.
class CNetworkEndpoint {
 public:
  CNetworkEndpoint();
  // Fails only when an IPv4 literal cannot be converted, with "Can't convert address [<host>] from
  // IPv4 to IPv4-mapped" added to the system error.
  CNetworkEndpoint(const std::string& host, int32_t port);

  const std::string& GetAddress() const;
  const std::string& GetHost() const;
  int32_t GetPort() const;
  void SetPort(int32_t port);
  bool IsEmpty() const;

  bool operator==(const CNetworkEndpoint& other) const;
  bool operator!=(const CNetworkEndpoint& other) const;
  bool operator<(const CNetworkEndpoint& other) const;

  // "host:port", or "[host]:port" for an IPv6 literal.
  std::string ToString() const;

  // "host:port", "[v6]:port" or "v6:port" (the last ':' separates the port). The port must be
  // decimal digits with a value up to 65535. Failures carry the trace entry
  // "Failed to parse IP endpoint string: [<text>].".
  static CNetworkEndpoint Parse(const std::string& text);

 private:
  std::string m_address;
  std::string m_host;
  int32_t m_port;
};

// The endpoint texts joined by "; ".
std::string EndpointsToString(const std::vector<CNetworkEndpoint>& endpoints);
std::vector<CNetworkEndpoint> MakeEndpoints(const std::vector<std::string>& hosts, int32_t port);
std::vector<CNetworkEndpoint> ParseEndpoints(const std::vector<std::string>& texts);
// Endpoint texts separated by ";", blanks around each trimmed. A ";" at the end is ignored; an empty
// piece before a ";" fails.
std::vector<CNetworkEndpoint> ParseEndpointList(const std::string& text);
// Removes the first element equal to the endpoint, then puts the endpoint first.
void MoveEndpointToFront(std::vector<CNetworkEndpoint>& endpoints, const CNetworkEndpoint& endpoint);
// Every endpoint of one list equals every endpoint of the other; true when either is empty.
bool AreAllEndpointsEqual(const std::vector<CNetworkEndpoint>& first,
                          const std::vector<CNetworkEndpoint>& second);
// ::1 and 127.0.0.1 with the port, in this order.
std::vector<CNetworkEndpoint> GetLocalhostEndpoints(int32_t port);
// One of the exact texts ::ffff:127.0.0.1, ::1, 127.0.0.1, localhost, ip6-localhost.
bool IsLocalhost(const std::string& host);
// "[host]" for an IPv6 literal, else the host.
std::string BracketIPv6Host(const std::string& host);
// The IPv4-mapped IPv6 text of an IPv4 literal (::ffff:a.b.c.d; :: for 0.0.0.0).
std::string ToIPv4MappedAddress(const std::string& ipv4Address);

}  // namespace net
}  // namespace io
