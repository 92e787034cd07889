/*
 * Records one status per address, keyed by the address's string form, and reorders address lists
 * by those statuses. Mark writes under the mutex. SortByAvailability reads every status under a
 * single hold of the mutex, builds the new order in local vectors and swaps it into the caller's
 * list. The public mark and sort methods add a trace entry to any failure.
 */
#include "net/ip_availability_cache.h"

#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace io {
namespace net {

CIpAvailabilityCache::CIpAvailabilityCache() {}

void CIpAvailabilityCache::MarkAvailable(const SAddrInfo& info) {
  try {
    Mark(info, Available);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to mark address as available.", e);
  }
}

void CIpAvailabilityCache::MarkUnavailable(const SAddrInfo& info) {
  try {
    Mark(info, Unavailable);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to mark address as unavailable.", e);
  }
}

void CIpAvailabilityCache::Mark(const SAddrInfo& info, EAddressStatus status) {
  // The key is made before locking, which keeps the conversion out of the locked section; a later
  // mark of the same address overwrites the earlier one.
  const std::string key = AddrInfoToString(info);
  boost::mutex::scoped_lock lock(m_mutex);
  m_statuses[key] = status;
}

void CIpAvailabilityCache::SortByAvailability(std::vector<SAddrInfo>& infos) {
  try {
    std::vector<SAddrInfo> available;
    std::vector<SAddrInfo> unknown;
    std::vector<SAddrInfo> unavailable;
    {
      boost::mutex::scoped_lock lock(m_mutex);
      for (const SAddrInfo& info : infos) {
        const auto found = m_statuses.find(AddrInfoToString(info));
        // An address never marked counts as Unknown; for example, with B marked available and C
        // unavailable, [A, B, C, D] becomes [B, A, D, C].
        const EAddressStatus status = found == m_statuses.end() ? Unknown : found->second;
        switch (status) {
          case Available:
            available.push_back(info);
            break;
          case Unavailable:
            unavailable.push_back(info);
            break;
          case Unknown:
            unknown.push_back(info);
            break;
          default:
            // Only the local vectors have been filled at this point, so the throw leaves `infos`
            // as it was.
            throw exc::runtime_exc_t("Unsupported address status[%1].", static_cast<int32_t>(status));
        }
      }
    }
    std::vector<SAddrInfo> sorted;
    sorted.reserve(infos.size());
    sorted.insert(sorted.end(), available.begin(), available.end());
    sorted.insert(sorted.end(), unknown.begin(), unknown.end());
    sorted.insert(sorted.end(), unavailable.begin(), unavailable.end());
    // The swap is the only write to the caller's list, done after every status was read.
    infos.swap(sorted);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to sort addresses.", e);
  }
}

void CIpAvailabilityCache::Clear() {
  boost::mutex::scoped_lock lock(m_mutex);
  m_statuses.clear();
}

}  // namespace net
}  // namespace io
