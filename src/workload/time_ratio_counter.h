#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/optional.hpp>

#include <cstdint>

namespace workload {

class CTimeRatioCounterTestPeer;

// Which share of its time one thread spends busy in one activity, and how much that activity moves.
// Running intervals are busy time, stopped intervals idle time; an interval is accounted when the
// counter starts again after a stop. Times are microseconds of the realtime clock. Counters are
// created with boost::make_shared and shared between their counter set and the thread's context.
class CTimeRatioCounter {
 public:
  explicit CTimeRatioCounter(const boost::optional<int32_t>& inheritedId);
  CTimeRatioCounter(const CTimeRatioCounter&) = delete;
  CTimeRatioCounter& operator=(const CTimeRatioCounter&) = delete;

  // New: runs from now. Stopped: accounts the stopped interval, then runs from now. Running: nothing.
  void Start();
  void Resume();
  // Keeps the amount until the next Start accounts it, once.
  void Stop(uint64_t amount, const boost::posix_time::ptime& stamp);
  void Stop(const boost::posix_time::ptime& stamp);
  // Stop stamped with the current UTC second.
  void Pause();

  boost::optional<int32_t> GetInheritedId() const;

 private:
  friend class CTimeRatioCounterTestPeer;

  enum EState : int32_t { kNew = 0, kRunning = 1, kStopped = 2 };

  void Account(int64_t until);

  boost::optional<int32_t> m_inherited_id;
  int32_t m_state;
  int64_t m_start;
  int64_t m_stop;
  uint64_t m_amount;
  boost::posix_time::ptime m_stamp;
  int64_t m_busy_total;
  int64_t m_elapsed_total;
  float m_percent;
  uint64_t m_amount_total;
};

}  // namespace workload
