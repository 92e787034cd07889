#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <map>

#include "workload/time_ratio_counter.h"

namespace workload {

// One kind of activity: a time-ratio counter per thread, keyed by the thread id as the log shows it.
// Every operation holds the set's mutex throughout.
class CThreadCounterSet {
 public:
  using counter_ptr_t = boost::shared_ptr<CTimeRatioCounter>;

  CThreadCounterSet();
  CThreadCounterSet(const CThreadCounterSet&) = delete;
  CThreadCounterSet& operator=(const CThreadCounterSet&) = delete;

  // The calling thread's counter, created on first use with its context's inherited id.
  counter_ptr_t GetCounter();
  // Drops the calling thread's counter unless it carries an inherited id, and its nesting depth.
  void RemoveCurrentThread();

 private:
  counter_ptr_t GetOrCreate(uint32_t threadId);

  boost::mutex m_mutex;
  std::map<uint32_t, counter_ptr_t> m_counters;
  boost::posix_time::ptime m_last_purge;
  std::map<uint32_t, int32_t> m_nesting;
};

}  // namespace workload
