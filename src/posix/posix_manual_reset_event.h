#pragma once

#include <pthread.h>

#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>

#include <set>
#include <vector>

namespace posix {

// A flag that one thread sets and others wait for. Once set it stays set, releasing every waiter,
// until it is reset. Setting an event also sets the events linked to it (its signallers), which is
// how WaitForAny learns that one of several events became set.
//
// Failures of the underlying pthread calls are thrown as boost::system::system_error carrying the
// number the call returned.
class posix_manual_reset_event_t {
 public:
  using event_ptr_t = boost::shared_ptr<posix_manual_reset_event_t>;
  // Ordered by control block, so two pointers to one event are one entry.
  using event_set_t = std::set<event_ptr_t, boost::owner_less<event_ptr_t>>;

  explicit posix_manual_reset_event_t(bool initiallySet);
  ~posix_manual_reset_event_t();
  posix_manual_reset_event_t(const posix_manual_reset_event_t&) = delete;
  posix_manual_reset_event_t& operator=(const posix_manual_reset_event_t&) = delete;

  void Set();
  void Reset();
  bool IsSet();

  // A limit of -1 (or anything below it) waits 21 days; 0 only tests the state.
  bool Wait(int milliseconds);
  // A wait that ends with the event set clears it, so exactly one waiter consumes it.
  bool WaitAndReset(int milliseconds);
  bool TimedWait(int milliseconds, bool reset);

  // Links a signaller: it is set whenever this event is set. When this event is already set, the
  // signaller is set at once and not kept.
  void SetSignalledConditionEvent(const event_ptr_t& signaller);
  event_set_t GetConditionEventSet();

  // The index of the first of the events that is set, waiting up to the limit for one to become set;
  // -1 on time-out with *timedOut set to true (left alone otherwise). Each call waits on a signaller
  // of its own that it unlinks again before returning, so concurrent callers never consume each
  // other's wake-up and repeated calls leave the linked sets as they found them.
  static int WaitForAny(const std::vector<event_ptr_t>& events, int milliseconds, bool* timedOut);

 private:
  // Sets the state and the linked events; the caller holds m_mutex.
  void SetLocked();
  // Returns the pthread result; used on the way out of WaitForAny, where a failure cannot be reported.
  int UnlinkSignaller(const event_ptr_t& signaller);

  bool m_signalled;
  pthread_mutex_t m_mutex;
  pthread_cond_t m_condition;
  event_set_t m_linked;
};

}  // namespace posix
