/*
 * Keeps the network layer's process-wide switches in atomic flags, so any thread may read them
 * while another sets one. Each setter writes its info line before it stores true, so the log line
 * can come before the change is visible.
 */
#include "net/network_policy.h"

#include "logging/standard_sections.h"

namespace io {
namespace net {

std::shared_ptr<CNetworkPolicy> CNetworkPolicy::Instance() {
  // A function-local static is built once, thread-safely, on the first call, and later calls
  // return that same object.
  static const std::shared_ptr<CNetworkPolicy> policy = std::make_shared<CNetworkPolicy>();
  return policy;
}

CNetworkPolicy::CNetworkPolicy() : m_ipv4Disabled(false), m_ipv6Disabled(false), m_ledbatEnabled(false) {}

bool CNetworkPolicy::IsIPv4Disabled() const { return m_ipv4Disabled.load(); }

bool CNetworkPolicy::IsIPv6Disabled() const { return m_ipv6Disabled.load(); }

bool CNetworkPolicy::IsLedbatEnabled() const { return m_ledbatEnabled.load(); }

void CNetworkPolicy::DisableIPv4() {
  logging::default_section().info("Global network policy: IPv4 disabled");
  m_ipv4Disabled.store(true);
}

void CNetworkPolicy::DisableIPv6() {
  logging::default_section().info("Global network policy: IPv6 disabled");
  m_ipv6Disabled.store(true);
}

void CNetworkPolicy::EnableLedbat() {
  logging::default_section().info("Global network policy: LEDBAT enabled");
  m_ledbatEnabled.store(true);
}

}  // namespace net
}  // namespace io
