#pragma once

#include <list>
#include <string>
#include <vector>

#include "net/ip_v4_address.h"
#include "net/ip_v6_address.h"
#include "net/mac_address.h"
#include "net/network_mask.h"

namespace netadapterlib {

struct SIpV4AddressWithMask {
  SIpV4AddressWithMask() = default;
  SIpV4AddressWithMask(const io::net::CIpV4Address& address, const io::net::CNetworkMask& mask);

  io::net::CIpV4Address m_address;
  io::net::CNetworkMask m_mask;
};

struct SIpV6AddressWithMask {
  SIpV6AddressWithMask() = default;
  SIpV6AddressWithMask(const io::net::CIpV6Address& address, const io::net::CNetworkMask& mask);

  io::net::CIpV6Address m_address;
  io::net::CNetworkMask m_mask;
};

// One network adapter of the host: its name, hardware address, state and addresses.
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

}  // namespace netadapterlib
