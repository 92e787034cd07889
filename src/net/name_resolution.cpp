/*
 * Resolves a host and port into a list of SAddrInfo through getaddrinfo, within the limits of the
 * network policy, then orders the list by the agent's endpoint resolve preference. A literal
 * address of a disabled family is refused before the resolver is asked.
 */
#include "net/name_resolution.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "exc/runtime_exc.h"
#include "net/ip_literals.h"
#include "net/network_policy.h"
#include "options/agent_options.h"

namespace io {
namespace net {

namespace {

struct SAddrInfoListDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// With IPv6 disabled only AF_INET is asked for, whatever the IPv4 setting; otherwise AF_INET6 is
// asked for, with IPv4 results mapped in when IPv4 is allowed.
addrinfo MakeHints(const CNetworkPolicy& policy, int socketType, int protocol) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_socktype = socketType;
  hints.ai_protocol = protocol;
  if (policy.IsIPv6Disabled()) {
    hints.ai_family = AF_INET;
  } else {
    hints.ai_family = AF_INET6;
    // IPv4 hosts are then reached through their IPv4-mapped addresses.
    hints.ai_flags = policy.IsIPv4Disabled() ? 0 : (AI_V4MAPPED | AI_ALL);
  }
  return hints;
}

}  // namespace

std::vector<SAddrInfo> GetAddrInfoFromName(const char* name, uint16_t port, int socketType, int protocol) {
  // Only the text used in the checks and messages becomes empty for a null name; getaddrinfo still
  // receives the null pointer.
  const std::string host = name == nullptr ? std::string() : std::string(name);
  const std::shared_ptr<CNetworkPolicy> policy = CNetworkPolicy::Instance();
  if (policy->IsIPv4Disabled() && IsIPv4Address(host)) {
    throw exc::runtime_exc_t(
        "io::net::GetAddrInfoFromName: cannot resolve IPv4 address [%1]. IPv4 is disabled by policy", host);
  }
  if (policy->IsIPv6Disabled() && IsIPv6Address(host)) {
    throw exc::runtime_exc_t(
        "io::net::GetAddrInfoFromName: cannot resolve IPv6 address [%1]. IPv6 is disabled by policy", host);
  }

  const addrinfo hints = MakeHints(*policy, socketType, protocol);
  // The port is passed as decimal service text, so 443 becomes "443".
  const std::string service = std::to_string(port);
  addrinfo* answer = nullptr;
  const int rc = getaddrinfo(name, service.c_str(), &hints, &answer);
  // The result list is checked instead of the return code; a null list throws with the text of
  // that code.
  if (answer == nullptr) {
    throw exc::runtime_exc_t("Failed to resolve name: %1. Error: %2", host, std::string(gai_strerror(rc)));
  }
  // Each entry is copied into an SAddrInfo, so the resolver's list can be freed when the function
  // returns.
  const std::unique_ptr<addrinfo, SAddrInfoListDeleter> list(answer);

  std::vector<SAddrInfo> infos;
  for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
    infos.push_back(SAddrInfo(*entry));
  }
  // Stable: addresses the preference does not tell apart keep the resolver's order.
  std::stable_sort(infos.begin(), infos.end(),
                   CResolvePreferenceOrder(CAgentOptions::Instance().GetEndpointResolvePreference()));
  return infos;
}

}  // namespace net
}  // namespace io
