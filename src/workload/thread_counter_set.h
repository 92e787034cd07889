#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <map>

#include "workload/time_ratio_counter.h"

namespace workload {

// One kind of activity: a time-ratio counter per thread, keyed by the thread id as the log shows it
// (pthread_self cut to 32 bits). Every operation holds the set's mutex throughout; the counters'
// own mutexes are taken inside it, one at a time.
class CThreadCounterSet {
 public:
  using counter_ptr_t = boost::shared_ptr<CTimeRatioCounter>;

  CThreadCounterSet();
  CThreadCounterSet(const CThreadCounterSet&) = delete;
  CThreadCounterSet& operator=(const CThreadCounterSet&) = delete;

  // Stack operations on the calling thread's counter and its context's counter stack.
  void Push();
  void Pop();
  // A negative amount (a failed read or write) counts as none.
  void Pop(int64_t amount);
  void Pause();
  void Resume();

  // Nested intervals of one thread id, which may be another thread's: only the outermost Begin
  // starts the counter and only the matching End stops it; inner Ends account what ran so far.
  void Begin(uint32_t threadId);
  void End(uint32_t threadId);

  int32_t GetPercent();
  // The calling thread's counter, created on first use with its context's inherited id.
  counter_ptr_t GetCounter();
  // Integer mean of the counters carrying this inherited id; 0 when none does.
  int32_t GetPercentForId(int32_t id);
  // Integer mean over all counters; 0 for an empty set.
  int32_t GetAveragePercent();
  // The largest busy time and the sum of the amounts since the last samples.
  void TakeSamples(int64_t& busy, uint64_t& amount);
  // Drops the counters without an inherited id or with this one, and the nesting of thread id `id`.
  void RemoveForId(int32_t id);
  // Drops the calling thread's counter unless it carries an inherited id, and its nesting depth.
  void RemoveCurrentThread();

  size_t GetCounterCount();

 private:
  counter_ptr_t GetOrCreate(uint32_t threadId);
  void PopWithAmount(uint64_t amount);
  void PurgeIfDue(const boost::posix_time::ptime& now);

  boost::mutex m_mutex;
  std::map<uint32_t, counter_ptr_t> m_counters;
  boost::posix_time::ptime m_last_purge;
  std::map<uint32_t, int32_t> m_nesting;
};

}  // namespace workload
