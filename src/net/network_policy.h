#pragma once

#include <atomic>
#include <memory>

namespace io {
namespace net {

// The process-wide switches of the network layer: which address families must not be used and
// whether the low-priority LEDBAT congestion control is wanted. Each switch can only be turned on,
// and every change is written to the log so that the log shows the restrictions in force.
class CNetworkPolicy {
 public:
  // Created on first use, all switches off; every caller gets its own copy of the one pointer.
  static std::shared_ptr<CNetworkPolicy> Instance();

  CNetworkPolicy();
  CNetworkPolicy(const CNetworkPolicy&) = delete;
  CNetworkPolicy& operator=(const CNetworkPolicy&) = delete;

  bool IsIPv4Disabled() const;
  bool IsIPv6Disabled() const;
  bool IsLedbatEnabled() const;

  // Each writes its info line on every call, also when the switch is already on.
  void DisableIPv4();
  void DisableIPv6();
  void EnableLedbat();

 private:
  // Read on any thread while another may set them; a set flag never goes back to false.
  std::atomic<bool> m_ipv4Disabled;
  std::atomic<bool> m_ipv6Disabled;
  std::atomic<bool> m_ledbatEnabled;
};

}  // namespace net
}  // namespace io
