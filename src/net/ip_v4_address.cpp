/*
 * Stores an IPv4 address as a 32-bit value whose bytes are in network order, and reads and writes
 * it byte by byte through its memory. Parse builds the value from four dot-separated numbers and
 * keeps it only when ToString gives back exactly the input. TryParse and IsValid wrap Parse.
 * Serialization moves the raw four bytes.
 */
#include "net/ip_v4_address.h"

#include <exception>
#include <vector>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/checked_cast.h"
#include "text/split_join.h"
#include "text/value_conversions.h"

namespace io {
namespace net {

namespace {

// Views the stored value as its bytes, lowest memory address first, whatever the host byte order.
const unsigned char* Bytes(const uint32_t& address) {
  return reinterpret_cast<const unsigned char*>(&address);
}

}  // namespace

CIpV4Address::CIpV4Address() : m_address(0) {}

CIpV4Address::CIpV4Address(uint32_t networkOrderAddress) : m_address(networkOrderAddress) {}

CIpV4Address CIpV4Address::Parse(const std::string& text) {
  try {
    std::vector<std::string> parts;
    util::split(text, '.', parts, true);
    // A text with other than four parts, such as "1.2.3", fails here.
    if (parts.size() != 4) {
      throw exc::runtime_exc_t("Invalid IP address string.");
    }
    uint32_t address = 0;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&address);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      unsigned int number = 0;
      util::convert_from_string(parts[i], number);
      // Even a number that wrapped into the byte here, such as 256, would fail the round-trip
      // check below, because it would print as a different number.
      bytes[i] = util::checked_cast<unsigned char>(number);
    }
    const CIpV4Address result(address);
    // The round trip refuses what the number reader tolerates: leading zeros, signs, blanks and
    // characters after a number.
    if (result.ToString() != text) {
      throw exc::runtime_exc_t("Invalid IP address string.");
    }
    return result;
  } catch (const std::exception& e) {
    // Every failure above, including the number conversion's, is rethrown with this trace entry.
    exc::rethrow_with_trace_fmt1("Failed to parse IP v4 address string [%1].", text, e);
  }
}

bool CIpV4Address::TryParse(const std::string& text, CIpV4Address& value) {
  try {
    // `value` is assigned only after Parse returns, so a failure leaves it unchanged.
    value = Parse(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CIpV4Address::IsValid(const std::string& text) {
  CIpV4Address ignored;
  return TryParse(text, ignored);
}

std::string CIpV4Address::ToString() const {
  const unsigned char* bytes = Bytes(m_address);
  // Each unsigned char is printed as a plain decimal number, so the output has no leading zeros;
  // Parse relies on this form.
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]);
}

uint32_t CIpV4Address::GetNetworkOrderAddress() const { return m_address; }

bool CIpV4Address::operator==(const CIpV4Address& other) const { return m_address == other.m_address; }

bool CIpV4Address::operator!=(const CIpV4Address& other) const { return !(*this == other); }

void CIpV4Address::Serialize(io::binary_stream_base_t& stream) const {
  // The four bytes go out as held in memory, already in network order, with no conversion.
  stream.write_exact(&m_address, sizeof m_address);
}

void CIpV4Address::Deserialize(io::binary_stream_base_t& stream) {
  uint32_t address = 0;
  stream.read_exact(&address, sizeof address);
  // The member is set only after read_exact returns, so a failed read keeps the old value.
  m_address = address;
}

}  // namespace net
}  // namespace io
