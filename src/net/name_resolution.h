#pragma once

#include <cstdint>
#include <vector>

#include "net/addr_info.h"

namespace io {
namespace net {

// The addresses of a host name or address literal under the network policy, sorted by the agent
// option EndpointResolvePreference (0 resolver order, 1 IPv4 and IPv4-mapped first, 2 those last).
// With IPv6 allowed the resolver is asked for IPv6 addresses, IPv4 ones as IPv4-mapped unless IPv4 is
// disabled; with IPv6 disabled (or both) for IPv4 only. Never empty on success. Fails with
// exc::runtime_exc_t for a literal of a disabled family ("io::net::GetAddrInfoFromName: cannot
// resolve IPv4 address [<name>]. IPv4 is disabled by policy", and its IPv6 twin) and for a failed
// lookup ("Failed to resolve name: <name>. Error: <resolver's text>").
std::vector<SAddrInfo> GetAddrInfoFromName(const char* name, uint16_t port, int socketType, int protocol);

}  // namespace net
}  // namespace io
