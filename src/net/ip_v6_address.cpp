/*
 * Keeps an IPv6 address as its text and its zone. Only IsValid and IsLinkLocal pass the address
 * text through inet_pton. Parse splits the text on '%'. Equality compares both strings exactly, so
 * two spellings of one address compare unequal.
 */
#include "net/ip_v6_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <exception>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "net/ip_literals.h"
#include "text/split_join.h"

namespace io {
namespace net {

CIpV6Address::CIpV6Address() {}

CIpV6Address::CIpV6Address(const std::string& address, const std::string& zone)
    : m_address(address), m_zone(zone) {}

CIpV6Address CIpV6Address::Parse(const std::string& text) {
  try {
    std::vector<std::string> parts;
    // "fe80::1%eth0" splits into the address "fe80::1" and the zone "eth0"; "a%b%c" gives three
    // parts and is refused below.
    util::split(text, '%', parts, true);
    if (parts.empty() || parts.size() > 2) {
      throw exc::runtime_exc_t("Invalid IP address string.");
    }
    // Without a second part the zone is empty.
    return CIpV6Address(parts[0], parts.size() == 2 ? parts[1] : std::string());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse IP v6 address string [%1].", text, e);
  }
}

bool CIpV6Address::TryParse(const std::string& text, CIpV6Address& value) {
  try {
    value = Parse(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CIpV6Address::IsValid(const std::string& text) {
  CIpV6Address value;
  // Only the address text is checked as a literal; the zone is never examined.
  return TryParse(text, value) && IsIPv6Address(value.m_address);
}

std::string CIpV6Address::ToString() const { return m_zone.empty() ? m_address : m_address + "%" + m_zone; }

const std::string& CIpV6Address::GetAddress() const { return m_address; }

const std::string& CIpV6Address::GetZone() const { return m_zone; }

bool CIpV6Address::IsLinkLocal() const {
  in6_addr bytes;
  // inet_pton returns 1 only for a valid literal; m_address holds no zone when it was made by
  // Parse.
  if (inet_pton(AF_INET6, m_address.c_str(), &bytes) != 1) {
    throw posix::errno_exc_t("Failed to parse an IPv6 address from the input string: %1.", m_address, errno);
  }
  // Tests the top ten bits: the first byte must be 0xFE and the second byte's top two bits must be
  // 10. For example, fe80:: and febf:: pass, and fec0:: does not.
  return bytes.s6_addr[0] == 0xFE && (bytes.s6_addr[1] & 0xC0) == 0x80;
}

bool CIpV6Address::operator==(const CIpV6Address& other) const {
  return m_address == other.m_address && m_zone == other.m_zone;
}

bool CIpV6Address::operator!=(const CIpV6Address& other) const { return !(*this == other); }

void CIpV6Address::Serialize(io::binary_stream_base_t& stream) const { stream << m_address << m_zone; }

// m_address is overwritten before the zone is read, so a failure between the two reads leaves a
// mixed value.
void CIpV6Address::Deserialize(io::binary_stream_base_t& stream) { stream >> m_address >> m_zone; }

}  // namespace net
}  // namespace io
