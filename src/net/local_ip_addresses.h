#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/socket_address.h"

// The addresses of the machine's own, non-loopback network interfaces. A family that the network
// policy disables yields none.
namespace io {
namespace net {

struct SLocalIpAddress {
  int32_t isIPv6;  // 1 for IPv6, 0 for IPv4
  std::string address;
  std::string netmask;
  uint32_t scopeId;  // IPv6 only; 0 for IPv4
  std::string adapterName;
};

// One row of the system's interface table as the walk reads it.
struct SInterfaceEntry {
  std::string name;
  bool hasAddress = false;
  SSockAddrStorage address;
  bool hasNetmask = false;
  SSockAddrStorage netmask;
  unsigned int flags = 0;  // IFF_* flags
};

using InterfaceTableReader = std::function<std::vector<SInterfaceEntry>()>;

// The system's interface table (getifaddrs); a failure throws posix::errno_exc_t
// "Failed to get local IP addresses".
std::vector<SInterfaceEntry> ReadInterfaceTable();

// AF_INET or AF_INET6; any other family gives an empty list and no log line.
std::vector<SLocalIpAddress> CollectLocalIpAddresses(int family);
// The same over the rows that `readTable` returns.
std::vector<SLocalIpAddress> CollectLocalIpAddresses(int family, const InterfaceTableReader& readTable);

std::vector<SLocalIpAddress> GetLocalIPv4Addresses();
std::vector<SLocalIpAddress> GetLocalIPv6Addresses();
// The IPv4 list, then the IPv6 list.
std::vector<SLocalIpAddress> GetAllLocalIpAddresses();
// The address texts of GetAllLocalIpAddresses; failures carry the message
// "Unable to get information on network interfaces.".
std::vector<std::string> GetLocalIpAddresses();

}  // namespace net
}  // namespace io
