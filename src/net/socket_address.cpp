/*
 * Converts the socket-address structures of AF_INET, AF_INET6 and AF_UNIX to their texts, ports
 * and lengths, choosing the case by sa_family each time. A family a function does not handle
 * throws through ThrowUnknownFamily. The IPv4-mapped conversions fill a freshly zeroed
 * SSockAddrStorage and copy in only the port and the four address bytes. Both parse functions
 * share one inet_pton template that zeroes its result first.
 */
#include "net/socket_address.h"

#include <arpa/inet.h>
#include <sys/un.h>

#include <cerrno>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "text/format_text.h"
#include "text/number_text.h"

namespace io {
namespace net {

namespace {

[[noreturn]] void ThrowUnknownFamily(const sockaddr* address) {
  throw exc::runtime_exc_t("Unknown address family: '%1'",
                           util::to_string(static_cast<unsigned short>(address->sa_family)));
}

bool IsIPv4MappedBytes(const in6_addr& address) {
  // The first 12 bytes of ::ffff:0:0/96: ten zero bytes, then two 0xFF bytes.
  static const unsigned char prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::memcmp(address.s6_addr, prefix, sizeof prefix) == 0;
}

template <typename Address>
Address ParseAddress(int family, const std::string& text) {
  Address result;
  std::memset(&result, 0, sizeof result);
  // inet_pton returns 1 on success, 0 for text that is no address of the family, and -1 with errno
  // set for an unsupported family.
  const int rc = inet_pton(family, text.c_str(), &result);
  if (rc < 0) {
    throw posix::errno_exc_t("inet_pton failed for address: [%1]", text, errno);
  }
  if (rc == 0) {
    throw exc::runtime_exc_t("[%1] doesn't contain correct IPv4 or IPv6 address", text);
  }
  return result;
}

}  // namespace

socklen_t GetSockAddrLength(const sockaddr* address) {
  switch (address->sa_family) {
    case AF_UNIX:
      return sizeof(sockaddr_un);
    case AF_INET:
      return sizeof(sockaddr_in);
    default:
      return sizeof(sockaddr_in6);
  }
}

std::string SockAddrToString(const sockaddr* address) {
  switch (address->sa_family) {
    case AF_INET: {
      // 16 and 46 are INET_ADDRSTRLEN and INET6_ADDRSTRLEN: the longest text of each family plus
      // its terminating NUL.
      char text[16];
      if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text) ==
          nullptr) {
        throw posix::errno_exc_t("Cannot get string representation of IP address", errno);
      }
      return text;
    }
    case AF_INET6: {
      char text[46];
      if (inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                    sizeof text) == nullptr) {
        throw posix::errno_exc_t("Cannot get string representation of IP address", errno);
      }
      return text;
    }
    case AF_UNIX: {
      const sockaddr_un* unix_address = reinterpret_cast<const sockaddr_un*>(address);
      // strnlen stops at the array's end, so a path that fills sun_path without a terminator is
      // still read in full. A path whose first byte is NUL gives an empty string.
      return std::string(unix_address->sun_path,
                         strnlen(unix_address->sun_path, sizeof unix_address->sun_path));
    }
    default:
      // ThrowUnknownFamily is [[noreturn]], so the switch needs no return after it.
      ThrowUnknownFamily(address);
  }
}

std::string SockAddrToEndpointString(const sockaddr* address) {
  switch (address->sa_family) {
    case AF_INET:
      return util::format_text("%1:%2", SockAddrToString(address), util::to_string(GetSockAddrPort(address)));
    case AF_INET6:
      return util::format_text("[%1]:%2", SockAddrToString(address),
                               util::to_string(GetSockAddrPort(address)));
    case AF_UNIX:
      return SockAddrToString(address);
    default:
      ThrowUnknownFamily(address);
  }
}

uint16_t GetSockAddrPort(const sockaddr* address) {
  switch (address->sa_family) {
    case AF_INET:
      return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    case AF_INET6:
      return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    default:
      ThrowUnknownFamily(address);
  }
}

SSockAddrStorage ToIPv4MappedSockAddr(const sockaddr* address) {
  if (address->sa_family != AF_INET) {
    throw exc::runtime_exc_t("Cannot convert address '%1' to IPv4-mapped", SockAddrToString(address));
  }
  const sockaddr_in* source = reinterpret_cast<const sockaddr_in*>(address);
  SSockAddrStorage result;
  sockaddr_in6* target = reinterpret_cast<sockaddr_in6*>(result.Get());
  target->sin6_family = AF_INET6;
  // Both structures hold the port in network byte order, so it is copied as is. Bytes 0-9 of the
  // address stay zero from the storage's zeroing.
  target->sin6_port = source->sin_port;
  target->sin6_addr.s6_addr[10] = 0xFF;
  target->sin6_addr.s6_addr[11] = 0xFF;
  // The four address bytes go to bytes 12-15 and keep their network order.
  std::memcpy(&target->sin6_addr.s6_addr[12], &source->sin_addr, 4);
  return result;
}

SSockAddrStorage FromIPv4MappedSockAddr(const sockaddr* address) {
  if (address->sa_family != AF_INET6) {
    throw exc::runtime_exc_t("Cannot convert address '%1' from IPv4-mapped to IPv4",
                             SockAddrToString(address));
  }
  const sockaddr_in6* source = reinterpret_cast<const sockaddr_in6*>(address);
  // The family alone is not enough: an AF_INET6 address outside the mapped prefix is rejected.
  if (!IsIPv4MappedBytes(source->sin6_addr)) {
    throw exc::runtime_exc_t("Address '%1' is not IPv4-Mapped", SockAddrToString(address));
  }
  SSockAddrStorage result;
  sockaddr_in* target = reinterpret_cast<sockaddr_in*>(result.Get());
  target->sin_family = AF_INET;
  target->sin_port = source->sin6_port;
  std::memcpy(&target->sin_addr, &source->sin6_addr.s6_addr[12], 4);
  return result;
}

sockaddr_in6 ApplyIPv6Prefix(const sockaddr_in6& address, uint8_t prefixLength) {
  sockaddr_in6 result = address;
  if (prefixLength == 0 || prefixLength >= 128) {
    return result;
  }
  unsigned char* bytes = result.sin6_addr.s6_addr;
  const unsigned int whole_bytes = prefixLength / 8;
  const unsigned int rest_bits = prefixLength % 8;
  unsigned int index = whole_bytes;
  if (rest_bits != 0) {
    // E.g. prefix 52: whole_bytes is 6 and rest_bits is 4. Bytes 0-5 are kept, byte 6 is masked
    // with 0xFF << 4 cut to 8 bits (0xF0), and bytes 7-15 are zeroed. A multiple of 8, such as 64,
    // skips this mask and zeroes from byte 8 on.
    bytes[index] &= static_cast<unsigned char>(0xFF << (8 - rest_bits));
    ++index;
  }
  for (; index < 16; ++index) {
    bytes[index] = 0;
  }
  return result;
}

uint32_t ParseIPv4Address(const std::string& text) { return ParseAddress<in_addr>(AF_INET, text).s_addr; }

in6_addr ParseIPv6Address(const std::string& text) { return ParseAddress<in6_addr>(AF_INET6, text); }

}  // namespace net
}  // namespace io
