/*
 * Turns resolver entries into fixed-size SAddrInfo values and tells IPv4 and IPv4-mapped IPv6
 * apart from pure IPv6. Mapped addresses are converted to plain IPv4 for dialling and for their
 * text form, and CResolvePreferenceOrder sorts entries by that split.
 */
#include "net/addr_info.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace io {
namespace net {

SAddrInfo::SAddrInfo() : socketType(0), protocol(0), family(0), addressLength(0) {}

SAddrInfo::SAddrInfo(const addrinfo& entry)
    : socketType(entry.ai_socktype),
      protocol(entry.ai_protocol),
      family(entry.ai_family),
      addressLength(std::min<uint64_t>(entry.ai_addrlen, sizeof address.bytes)) {
  // A null ai_addr copies nothing, but addressLength keeps its clamped value.
  if (entry.ai_addr != nullptr) {
    std::memcpy(address.bytes, entry.ai_addr, addressLength);
  }
}

sockaddr* SAddrInfo::GetSockAddr() { return address.Get(); }

const sockaddr* SAddrInfo::GetSockAddr() const { return address.Get(); }

bool SAddrInfo::IsIPv4OrMapped() const {
  if (family == AF_INET) {
    return true;
  }
  static const unsigned char prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  // Any family other than AF_INET is read as sockaddr_in6 and its first 12 address bytes are
  // compared with the mapped prefix.
  const sockaddr_in6* ipv6 = reinterpret_cast<const sockaddr_in6*>(address.Get());
  return std::memcmp(ipv6->sin6_addr.s6_addr, prefix, sizeof prefix) == 0;
}

SSockAddrStorage SAddrInfo::ToIPv4SockAddr() const {
  if (family == AF_INET) {
    return address;
  }
  if (!IsIPv4OrMapped()) {
    throw exc::runtime_exc_t("Cannot convert IPv6 sockaddr to IPv4: '%1'", SockAddrToString(address.Get()));
  }
  return FromIPv4MappedSockAddr(address.Get());
}

std::string AddrInfoToString(const SAddrInfo& info) {
  try {
    // A pure IPv6 address skips ToIPv4SockAddr, so that function's throw is not reached from here.
    const SSockAddrStorage storage = info.IsIPv4OrMapped() ? info.ToIPv4SockAddr() : info.address;
    return SockAddrToString(storage.Get());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to convert Addr info to str.", e);
  }
}

CResolvePreferenceOrder::CResolvePreferenceOrder(uint32_t preference) : m_preference(preference) {}

bool CResolvePreferenceOrder::operator()(const SAddrInfo& a, const SAddrInfo& b) const {
  switch (m_preference) {
    case 0:
      return false;
    case 1:
      // Example: with a as IPv4 and b as pure IPv6 this returns true, so a sorts first; with both
      // IPv4 it returns false both ways, so they count as equal.
      return a.IsIPv4OrMapped() && !b.IsIPv4OrMapped();
    case 2:
      return !a.IsIPv4OrMapped() && b.IsIPv4OrMapped();
    default:
      // The text has no placeholder: the formatter appends the value as a skipped argument.
      throw exc::runtime_exc_t("Wrong endpoint resolving preference", m_preference);
  }
}

}  // namespace net
}  // namespace io
