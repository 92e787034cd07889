#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/optional.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>

namespace workload {

class CTimeRatioCounterTestPeer;

// Which share of its time one thread spends busy in one activity, and how much that activity moves.
// Running intervals are busy time, stopped intervals idle time; an interval is accounted when the
// counter starts again after a stop, or when it is updated. Times are microseconds of the monotonic
// clock, stamps UTC seconds. Counters are created with boost::make_shared and shared between their
// counter set and the thread's context.
//
// Each counter has its own mutex: a thread's stack operations change counters of other sets under
// those sets' locks while sampling reads them under their own. No operation holds two counters'
// mutexes at once.
class CTimeRatioCounter {
 public:
  explicit CTimeRatioCounter(const boost::optional<int32_t>& inheritedId);
  CTimeRatioCounter(const CTimeRatioCounter&) = delete;
  CTimeRatioCounter& operator=(const CTimeRatioCounter&) = delete;

  // New: runs from now. Stopped: accounts the stopped interval, then runs from now. Running: nothing.
  void Start();
  void Resume();
  // Keeps the amount until the next accounting adds it, once.
  void Stop(uint64_t amount, const boost::posix_time::ptime& stamp);
  void Stop(const boost::posix_time::ptime& stamp);
  // Stop stamped with the current UTC second.
  void Pause();
  // Stores the stamp; unless stopped, accounts the time from the start up to now as busy and moves
  // the start there, so that a later accounting does not count it again.
  void Update(const boost::posix_time::ptime& stamp);

  // The busy share in percent, 0 to 100.
  int32_t GetPercent() const;
  // Busy time (microseconds) and amount accounted since the last sample; both start again from 0.
  void TakeSample(int64_t& busy, uint64_t& amount);
  boost::optional<int32_t> GetInheritedId() const;
  // Whether the last stamp is more than `limit` seconds before `now`, after it, or not a valid time.
  bool IsExpired(const boost::posix_time::ptime& now, int32_t limit) const;

  // Test seams, never set by the program: the microsecond clock and the UTC second clock. An empty
  // function restores the real clock.
  static void SetClockSource(int64_t (*source)());
  static void SetStampSource(boost::posix_time::ptime (*source)());
  // The current UTC second, through the seam.
  static boost::posix_time::ptime CurrentStamp();

 private:
  friend class CTimeRatioCounterTestPeer;

  enum EState : int32_t { kNew = 0, kRunning = 1, kStopped = 2 };

  // Called with the mutex held.
  void Account(int64_t until);
  void StopLocked(const boost::posix_time::ptime& stamp);

  mutable boost::mutex m_mutex;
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
