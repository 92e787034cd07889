#include "net/network_adapter_configuration.h"

#include <exception>

#include "exc/not_impl_exc.h"
#include "exc/rethrow.h"

namespace netadapterlib {

SIpV4AddressWithMask::SIpV4AddressWithMask(const io::net::CIpV4Address& address,
                                           const io::net::CNetworkMask& mask)
    : m_address(address), m_mask(mask) {}

SIpV6AddressWithMask::SIpV6AddressWithMask(const io::net::CIpV6Address& address,
                                           const io::net::CNetworkMask& mask)
    : m_address(address), m_mask(mask) {}

CNetworkAdapterConfiguration::CNetworkAdapterConfiguration()
    : m_isUp(false), m_isLoopback(false), m_isCableConnected(false), m_isVirtual(false) {}

CNetworkAdapterConfiguration::CNetworkAdapterConfiguration(
    const std::string& name, const CMacAddress& macAddress, bool isUp, bool isLoopback, bool isCableConnected,
    bool isVirtual, const std::list<SIpV4AddressWithMask>& ipV4Addresses,
    const std::list<SIpV6AddressWithMask>& ipV6Addresses)
    : m_name(name),
      m_macAddress(macAddress),
      m_isUp(isUp),
      m_isLoopback(isLoopback),
      m_isCableConnected(isCableConnected),
      m_isVirtual(isVirtual),
      m_ipV4Addresses(ipV4Addresses),
      m_ipV6Addresses(ipV6Addresses) {}

// The signature texts are the target compiler's, written out: GCC on Linux prints them otherwise.
std::vector<CNetworkAdapterConfiguration> CNetworkAdapterConfiguration::EnumAllAdapters() {
  try {
    throw exc::CNotImplExc(
        "static std::vector<netadapterlib::CNetworkAdapterConfiguration> "
        "netadapterlib::CNetworkAdapterConfiguration::EnumAllAdapters()");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to enumerate network adapters.", e);
  }
}

CMacAddress CNetworkAdapterConfiguration::ObtainMacAddress(const std::string&) {
  throw exc::CNotImplExc(
      "static netadapterlib::CMacAddress netadapterlib::CNetworkAdapterConfiguration::ObtainMacAddress("
      "const string&)");
}

}  // namespace netadapterlib
