/*
 * Lists the machine's interface addresses of one family. It reads the system interface table into
 * owned SInterfaceEntry rows and turns each row that passes the checks into an SLocalIpAddress
 * record. The socket addresses are copied out before the system table is freed, so the rows
 * outlive it. The table reader can be replaced through the second form of CollectLocalIpAddresses.
 * The network policy is asked again on every collection.
 */
#include "net/local_ip_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "logging/standard_sections.h"
#include "net/network_policy.h"

namespace io {
namespace net {

namespace {

// Interface names hold at most 15 characters and their zero.
const std::size_t kMaxAdapterName = 15;

// Copies as many bytes as the family's address structure holds; a family other than AF_INET or
// AF_INET6 copies only the size of a plain sockaddr.
void CopySockAddr(const sockaddr* source, SSockAddrStorage& target) {
  std::size_t size = sizeof(sockaddr);
  if (source->sa_family == AF_INET) {
    size = sizeof(sockaddr_in);
  } else if (source->sa_family == AF_INET6) {
    size = sizeof(sockaddr_in6);
  }
  std::memcpy(target.bytes, source, size);
}

// Adds a record for the entry or says in the log why it is skipped.
void AddAddress(int family, const SInterfaceEntry& entry, std::vector<SLocalIpAddress>& addresses) {
  logging::log_section_t& log = logging::default_section();
  // The caller has already matched the row's family to `family`, so the cast picks the right
  // structure.
  const void* raw_address =
      family == AF_INET
          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(entry.address.Get())->sin_addr)
          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(entry.address.Get())->sin6_addr);
  // 46 bytes hold the longest IPv6 text and its terminating zero.
  char address_text[46];
  if (inet_ntop(family, raw_address, address_text, sizeof address_text) == nullptr) {
    log.warning("Invalid adapter address");
    return;
  }
  // A name of 16 or more characters is skipped with a warning.
  if (entry.name.size() > kMaxAdapterName) {
    log.warning("Invalid adapter name: " + entry.name);
    return;
  }
  // Loopback rows are logged at level 2 instead of being warned about.
  if ((entry.flags & IFF_LOOPBACK) != 0) {
    log.message_at(2, "IP adapter " + entry.name + " is a loopback interface.");
    return;
  }
  if (!entry.hasNetmask) {
    log.warning("Unable to get adapter netmask");
    return;
  }
  SLocalIpAddress record;
  // The record is built only after every check passed, so a skipped row adds nothing.
  record.isIPv6 = family == AF_INET6 ? 1 : 0;
  record.address = address_text;
  record.scopeId = 0;
  if (family == AF_INET) {
    char mask_text[16];
    if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry.netmask.Get())->sin_addr, mask_text,
                  sizeof mask_text) == nullptr) {
      log.warning("Wrong adapter netmask");
      return;
    }
    record.netmask = mask_text;
  } else {
    // Not caught: a mask that cannot be printed ends the walk.
    record.netmask = SockAddrToString(entry.netmask.Get());
    // The scope id comes from the address, not from the mask.
    record.scopeId = reinterpret_cast<const sockaddr_in6*>(entry.address.Get())->sin6_scope_id;
  }
  record.adapterName = entry.name;
  addresses.push_back(record);
}

}  // namespace

std::vector<SInterfaceEntry> ReadInterfaceTable() {
  ifaddrs* table = nullptr;
  if (getifaddrs(&table) != 0) {
    throw posix::errno_exc_t("Failed to get local IP addresses", errno);
  }
  // The table is freed on every exit, including a throw while copying rows.
  std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(table, freeifaddrs);
  std::vector<SInterfaceEntry> entries;
  for (const ifaddrs* row = table; row != nullptr; row = row->ifa_next) {
    SInterfaceEntry entry;
    // A null interface name becomes the empty string.
    entry.name = row->ifa_name != nullptr ? row->ifa_name : "";
    entry.flags = row->ifa_flags;
    if (row->ifa_addr != nullptr) {
      entry.hasAddress = true;
      CopySockAddr(row->ifa_addr, entry.address);
    }
    if (row->ifa_netmask != nullptr) {
      entry.hasNetmask = true;
      CopySockAddr(row->ifa_netmask, entry.netmask);
    }
    entries.push_back(entry);
  }
  return entries;
}

std::vector<SLocalIpAddress> CollectLocalIpAddresses(int family) {
  return CollectLocalIpAddresses(family, ReadInterfaceTable);
}

std::vector<SLocalIpAddress> CollectLocalIpAddresses(int family, const InterfaceTableReader& readTable) {
  std::vector<SLocalIpAddress> addresses;
  // Other families return before the policy is asked and before anything is logged.
  if (family != AF_INET && family != AF_INET6) {
    return addresses;
  }
  const std::shared_ptr<CNetworkPolicy> policy = CNetworkPolicy::Instance();
  // A family disabled by policy returns an empty list without the log line below.
  if ((family == AF_INET && policy->IsIPv4Disabled()) || (family == AF_INET6 && policy->IsIPv6Disabled())) {
    return addresses;
  }
  logging::default_section().message(family == AF_INET ? "Collecting IPv4 addresses list."
                                                       : "Collecting IPv6 addresses list.");
  for (const SInterfaceEntry& entry : readTable()) {
    // Rows without an address, or with an address of another family, are passed over silently.
    if (!entry.hasAddress || entry.address.Get()->sa_family != family) {
      continue;
    }
    AddAddress(family, entry, addresses);
  }
  return addresses;
}

std::vector<SLocalIpAddress> GetLocalIPv4Addresses() { return CollectLocalIpAddresses(AF_INET); }

std::vector<SLocalIpAddress> GetLocalIPv6Addresses() { return CollectLocalIpAddresses(AF_INET6); }

std::vector<SLocalIpAddress> GetAllLocalIpAddresses() {
  // The IPv4 list comes first; each of the two calls reads the interface table again.
  std::vector<SLocalIpAddress> addresses = GetLocalIPv4Addresses();
  const std::vector<SLocalIpAddress> ipv6 = GetLocalIPv6Addresses();
  addresses.insert(addresses.end(), ipv6.begin(), ipv6.end());
  return addresses;
}

std::vector<std::string> GetLocalIpAddresses() {
  try {
    std::vector<std::string> texts;
    for (const SLocalIpAddress& address : GetAllLocalIpAddresses()) {
      texts.push_back(address.address);
    }
    return texts;
  } catch (const std::exception& e) {
    // Any failure of either collection is rethrown with this message.
    exc::rethrow_with_message("Unable to get information on network interfaces.", e);
  }
}

}  // namespace net
}  // namespace io
