#pragma once

#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/addr_info.h"

namespace io {
namespace net {

enum EAddressStatus : int32_t { Unknown = 0, Available = 1, Unavailable = 2 };

// Which addresses answered a connect and which did not, so that the next connect tries the ones that
// answered first. Shared by the threads of one connect operation; marks never expire.
class CIpAvailabilityCache {
 public:
  CIpAvailabilityCache();
  CIpAvailabilityCache(const CIpAvailabilityCache&) = delete;
  CIpAvailabilityCache& operator=(const CIpAvailabilityCache&) = delete;

  void MarkAvailable(const SAddrInfo& info);
  void MarkUnavailable(const SAddrInfo& info);
  // Available addresses, then unknown ones, then unavailable ones, each group in its input order.
  // A failure leaves the list as it was.
  void SortByAvailability(std::vector<SAddrInfo>& infos);
  void Clear();

 private:
  void Mark(const SAddrInfo& info, EAddressStatus status);

  boost::mutex m_mutex;
  std::unordered_map<std::string, EAddressStatus> m_statuses;
};

}  // namespace net
}  // namespace io
