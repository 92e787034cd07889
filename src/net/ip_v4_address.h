#pragma once

#include <cstdint>
#include <string>

#include "io/binary_stream.h"

namespace io {
namespace net {

// An IPv4 address as its four bytes in network order (the first dotted number first in memory).
class CIpV4Address {
 public:
  // 0.0.0.0.
  CIpV4Address();
  // From the address in network byte order, as the system's in_addr holds it.
  explicit CIpV4Address(uint32_t networkOrderAddress);

  // Only the canonical dotted-decimal form: four numbers 0..255 without leading zeros, signs or
  // blanks. Failures carry the trace entry "Failed to parse IP v4 address string [<text>].".
  static CIpV4Address Parse(const std::string& text);
  // The value is stored only on success.
  static bool TryParse(const std::string& text, CIpV4Address& value);
  static bool IsValid(const std::string& text);

  std::string ToString() const;
  uint32_t GetNetworkOrderAddress() const;

  bool operator==(const CIpV4Address& other) const;
  bool operator!=(const CIpV4Address& other) const;

  // The four bytes in network order. A failed read leaves the value unchanged.
  void Serialize(io::binary_stream_base_t& stream) const;
  void Deserialize(io::binary_stream_base_t& stream);

 private:
  uint32_t m_address;
};

}  // namespace net
}  // namespace io
