#pragma once

#include <string>

#include "io/binary_stream.h"

namespace io {
namespace net {

// An IPv6 address as its text and its zone (the part after '%'). The address text is kept as given:
// parsing splits off the zone and does not check the address itself.
class CIpV6Address {
 public:
  CIpV6Address();
  CIpV6Address(const std::string& address, const std::string& zone);

  // Refuses the empty text and a text with more than one '%' ("Invalid IP address string.") inside
  // the trace entry "Failed to parse IP v6 address string [<text>].".
  static CIpV6Address Parse(const std::string& text);
  // The value is stored only on success.
  static bool TryParse(const std::string& text, CIpV6Address& value);
  // Parse succeeds and the address part is an IPv6 literal.
  static bool IsValid(const std::string& text);

  // The address, then "%" and the zone when there is one.
  std::string ToString() const;
  const std::string& GetAddress() const;
  const std::string& GetZone() const;

  // Whether the address lies in fe80::/10; an address text that is no IPv6 address throws
  // posix::errno_exc_t.
  bool IsLinkLocal() const;

  bool operator==(const CIpV6Address& other) const;
  bool operator!=(const CIpV6Address& other) const;

  // The address text, then the zone, each in the stream's string form. A failed read can leave the
  // address read and the zone not.
  void Serialize(io::binary_stream_base_t& stream) const;
  void Deserialize(io::binary_stream_base_t& stream);

 private:
  std::string m_address;
  std::string m_zone;
};

}  // namespace net
}  // namespace io
