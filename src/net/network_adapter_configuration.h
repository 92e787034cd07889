#pragma once

#include <boost/optional.hpp>

#include <list>
#include <string>
#include <vector>

#include "io/binary_stream.h"
#include "net/ip_v4_address.h"
#include "net/ip_v6_address.h"
#include "net/mac_address.h"
#include "net/network_mask.h"

// The host's network adapters as records: name, hardware address, state and addresses with their
// masks. Lines go to the log section "netadapterlib". On this platform the enumeration of the
// adapters and the MAC address lookup are not implemented and fail; the flag query and the virtual
// adapter test work on their own.
namespace netadapterlib {

struct SIpV4AddressWithMask {
  SIpV4AddressWithMask() = default;
  SIpV4AddressWithMask(const io::net::CIpV4Address& address, const io::net::CNetworkMask& mask);

  const io::net::CIpV4Address& GetAddress() const { return m_address; }
  io::net::CIpV4Address& GetAddress() { return m_address; }
  const io::net::CNetworkMask& GetMask() const { return m_mask; }
  io::net::CNetworkMask& GetMask() { return m_mask; }

  // "192.168.1.10/24".
  std::string ToString() const;

  // The four address bytes, then the prefix length as int32.
  void Serialize(io::binary_stream_base_t& stream) const;
  void Deserialize(io::binary_stream_base_t& stream);

  io::net::CIpV4Address m_address;
  io::net::CNetworkMask m_mask;
};

struct SIpV6AddressWithMask {
  SIpV6AddressWithMask() = default;
  SIpV6AddressWithMask(const io::net::CIpV6Address& address, const io::net::CNetworkMask& mask);

  const io::net::CIpV6Address& GetAddress() const { return m_address; }
  io::net::CIpV6Address& GetAddress() { return m_address; }
  const io::net::CNetworkMask& GetMask() const { return m_mask; }
  io::net::CNetworkMask& GetMask() { return m_mask; }

  // The address without its zone: "fe80::1/64".
  std::string ToString() const;

  // The address text and the zone text (each a uint32 length and the bytes), then the prefix length.
  void Serialize(io::binary_stream_base_t& stream) const;
  void Deserialize(io::binary_stream_base_t& stream);

  io::net::CIpV6Address m_address;
  io::net::CNetworkMask m_mask;
};

// One network adapter of the host: its name, hardware address, state and addresses.
//
// Binary form, host byte order: name (uint32 length, bytes), MAC (6 bytes), is up, is loopback, is
// cable connected, is virtual (uint32 each, any non-zero value read as true), the IPv4 count and
// entries, the IPv6 count and entries. An empty record is 34 bytes.
class CNetworkAdapterConfiguration {
 public:
  CNetworkAdapterConfiguration();
  CNetworkAdapterConfiguration(const std::string& name, const CMacAddress& macAddress, bool isUp,
                               bool isLoopback, bool isCableConnected, bool isVirtual,
                               const std::list<SIpV4AddressWithMask>& ipV4Addresses,
                               const std::list<SIpV6AddressWithMask>& ipV6Addresses);

  const std::string& GetName() const { return m_name; }
  const CMacAddress& GetMacAddress() const { return m_macAddress; }
  bool IsUp() const { return m_isUp; }
  bool IsLoopback() const { return m_isLoopback; }
  bool IsCableConnected() const { return m_isCableConnected; }
  bool IsVirtual() const { return m_isVirtual; }
  const std::list<SIpV4AddressWithMask>& GetIpV4Addresses() const { return m_ipV4Addresses; }
  const std::list<SIpV6AddressWithMask>& GetIpV6Addresses() const { return m_ipV6Addresses; }
  // Copies of the first entries; empty without entries.
  boost::optional<SIpV4AddressWithMask> GetFirstIpV4Address() const;
  boost::optional<SIpV6AddressWithMask> GetFirstIpV6Address() const;

  // Short writes fail with the binary stream's text, unwrapped.
  void Serialize(io::binary_stream_base_t& stream) const;
  // Every failure gets the trace entry "Failed to unserialize network adapter configuration from
  // stream."; the record then holds what was read before it. A name longer than the agent option
  // BufReaderMaxDataSize is refused before anything is allocated for it; a shorter one is read in
  // pieces of 64 KiB, so a claimed length costs no memory until its bytes arrive.
  void Deserialize(io::binary_stream_base_t& stream);
  // The adapter line as a trace on the "netadapterlib" section, one line per address below it.
  void Log() const;

  // Not implemented on this platform: throws exc::CNotImplExc with the trace entry "Failed to
  // enumerate network adapters.".
  static std::vector<CNetworkAdapterConfiguration> EnumAllAdapters();
  // Not implemented on this platform: throws exc::CNotImplExc.
  static CMacAddress ObtainMacAddress(const std::string& adapterName);

 private:
  std::string m_name;
  CMacAddress m_macAddress;
  bool m_isUp;
  bool m_isLoopback;
  bool m_isCableConnected;
  bool m_isVirtual;
  std::list<SIpV4AddressWithMask> m_ipV4Addresses;
  std::list<SIpV6AddressWithMask> m_ipV6Addresses;
};

// The interface's flags through SIOCGIFFLAGS: IFF_UP, IFF_LOOPBACK and IFF_RUNNING. Fails with
// posix::errno_exc_t "Failed to create socket" or, for the request (an unknown name included),
// "Failed to get MAC address.".
void GetAdapterFlags(const std::string& adapterName, bool& isUp, bool& isLoopback, bool& isRunning);

// Whether the adapter's entry under /sys/class/net leads below a ".../virtual/..." device. Never
// fails: anything that goes wrong (no such adapter, no such directory) is logged as a warning and
// answers false.
bool IsVirtualAdapter(const std::string& adapterName);

// The address texts of every adapter. It enumerates the adapters, so on this platform it always fails,
// with the trace entries "Failed to enumerate network adapters." and "Failed to collect IP addresses.".
std::vector<std::string> CollectIpAddresses();

}  // namespace netadapterlib
