#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <string>

// The system's socket-address structures as the network layer passes them around, with their
// lengths, texts and the IPv4 / IPv4-mapped IPv6 conversions. No function here logs.
namespace io {
namespace net {

// Room for a socket address of any family. It starts zeroed, so every byte after the structure
// that is stored in it stays zero.
struct SSockAddrStorage {
  SSockAddrStorage() { std::memset(bytes, 0, sizeof bytes); }

  sockaddr* Get() { return reinterpret_cast<sockaddr*>(bytes); }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(bytes); }

  alignas(sockaddr_storage) unsigned char bytes[256];
};

// The length to hand to connect: by family, sockaddr_un for AF_UNIX, sockaddr_in for AF_INET and
// sockaddr_in6 for every other family.
socklen_t GetSockAddrLength(const sockaddr* address);

// The address without port (IPv6 without scope id); for AF_UNIX the path. Other families throw
// exc::runtime_exc_t "Unknown address family: '<family>'"; a failed inet_ntop throws
// posix::errno_exc_t "Cannot get string representation of IP address".
std::string SockAddrToString(const sockaddr* address);
// "a.b.c.d:port", "[v6]:port", or the AF_UNIX path alone.
std::string SockAddrToEndpointString(const sockaddr* address);
// The port in host order; AF_INET and AF_INET6 only.
uint16_t GetSockAddrPort(const sockaddr* address);

// ::ffff:a.b.c.d with the same port; the input must be AF_INET.
SSockAddrStorage ToIPv4MappedSockAddr(const sockaddr* address);
// The reverse; the input must be AF_INET6 and within ::ffff:0:0/96.
SSockAddrStorage FromIPv4MappedSockAddr(const sockaddr* address);

// A copy in which the address bits after the first `prefixLength` bits are zero; 0 and anything
// from 128 up leave the address as it is. Port, flow information and scope id are kept.
sockaddr_in6 ApplyIPv6Prefix(const sockaddr_in6& address, uint8_t prefixLength);

// inet_pton of one family. A text that is no address of it throws exc::runtime_exc_t
// "[<text>] doesn't contain correct IPv4 or IPv6 address".
uint32_t ParseIPv4Address(const std::string& text);  // network byte order
in6_addr ParseIPv6Address(const std::string& text);

}  // namespace net
}  // namespace io
