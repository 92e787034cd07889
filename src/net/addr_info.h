#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "net/socket_address.h"

namespace io {
namespace net {

// One address of a resolver's answer.
struct SAddrInfo {
  SAddrInfo();
  // Copies the entry's type, protocol, family and its socket address.
  explicit SAddrInfo(const addrinfo& entry);

  sockaddr* GetSockAddr();
  const sockaddr* GetSockAddr() const;

  // AF_INET, or an IPv6 address within ::ffff:0:0/96.
  bool IsIPv4OrMapped() const;
  // The address as an IPv4 socket address with the same port; a pure IPv6 address throws
  // exc::runtime_exc_t "Cannot convert IPv6 sockaddr to IPv4: '<address>'".
  SSockAddrStorage ToIPv4SockAddr() const;

  int32_t socketType;
  int32_t protocol;
  int32_t family;
  // The number of meaningful bytes at the start of the storage.
  uint64_t addressLength;
  SSockAddrStorage address;
};

// The address text without port, IPv4-mapped addresses as IPv4, so that both forms of one IPv4
// address give one text (the availability cache's key).
std::string AddrInfoToString(const SAddrInfo& info);

// Sort order of resolved addresses for the EndpointResolvePreference option: 0 none, 1 IPv4 and
// IPv4-mapped first, 2 those last. Any other value fails on every comparison.
class CResolvePreferenceOrder {
 public:
  explicit CResolvePreferenceOrder(uint32_t preference);

  bool operator()(const SAddrInfo& a, const SAddrInfo& b) const;

 private:
  uint32_t m_preference;
};

}  // namespace net
}  // namespace io
