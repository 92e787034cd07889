#pragma once

#include <cstdint>
#include <string>

#include "io/binary_stream.h"
#include "net/ip_v4_address.h"

namespace io {
namespace net {

// A network mask as its prefix length (the number of leading one bits). The value is not bounded;
// the conversions produce 0..32 for IPv4 and 0..128 for IPv6.
class CNetworkMask {
 public:
  CNetworkMask();
  explicit CNetworkMask(int32_t prefixLength);

  int32_t GetPrefixLength() const;
  std::string ToString() const;

  // The mask's one bits must be one leading run, else "Not a valid network mask." inside the trace
  // entry "Failed to parse ip v4 network mask [<mask>].".
  static CNetworkMask FromIpV4Mask(const CIpV4Address& mask);
  // 32 and more give 255.255.255.255, 0 and less 0.0.0.0.
  CIpV4Address ToIpV4Mask() const;
  // A mask in colon-separated hexadecimal groups, "::" standing for zero groups. The empty text and
  // more than eight groups on either side of "::" give "Invalid network mask."; one bits that are
  // not one leading run give "Not a valid network mask."; both inside the trace entry
  // "Failed to parse ip v6 network mask [<text>].".
  static CNetworkMask FromIpV6MaskText(const std::string& text);

  bool operator==(const CNetworkMask& other) const;
  bool operator!=(const CNetworkMask& other) const;

  // The prefix length as 4 bytes in host order.
  void Serialize(io::binary_stream_base_t& stream) const;
  void Deserialize(io::binary_stream_base_t& stream);

 private:
  int32_t m_prefixLength;
};

// One group of an IPv6 mask text read as hexadecimal by stream extraction: leading blanks skipped,
// "0x" accepted, reading stops at the first non-digit, no digit gives 0 and a larger value ffff.
// It never fails.
uint16_t ParseIPv6Group(const std::string& text);

}  // namespace net
}  // namespace io
