#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <cstdint>
#include <deque>

namespace workload {
class CTimeRatioCounter;
}  // namespace workload

namespace synch {

// What other components look up per thread: the context of the creating thread, the "unrestricted"
// switch and the inherited id (both answered through the parent chain at the time of the question,
// never copied), and the thread's stack of active workload counters (front = top).
class CThreadContext {
 public:
  using counter_ptr_t = boost::shared_ptr<workload::CTimeRatioCounter>;
  using counters_t = std::deque<counter_ptr_t>;

  CThreadContext();
  CThreadContext(const CThreadContext&) = delete;
  CThreadContext& operator=(const CThreadContext&) = delete;

  // The calling thread's context, created on its first call and released when the thread ends. When
  // the creation failed, the next call tries again.
  static boost::shared_ptr<CThreadContext> GetCurrent();
  // A second context per thread, kept in a process-wide map by thread id until the process exits;
  // a different object from GetCurrent's.
  static boost::shared_ptr<CThreadContext> GetCurrentFromRegistry();

  // Written once by the thread's own procedure, before any other thread can see this context.
  void SetParent(const boost::shared_ptr<CThreadContext>& parent);
  boost::shared_ptr<CThreadContext> GetParent() const;

  void SetUnrestricted();
  void DisableInheritance();
  // This context's switch, or while inheritance is on and the switch is off, the parent's answer.
  bool IsUnrestricted() const;

  void SetInheritedId(int id);
  void ResetInheritedId();
  // This context's id, else the nearest ancestor's; locks are taken from the child towards the root.
  boost::optional<int> GetInheritedId();

  // The counter operations belong to the context's own thread; the stack is not locked.
  // Pauses the current top, starts the counter and puts it on top (a second entry if already there).
  void PushCounter(const counter_ptr_t& counter);
  void PauseIfTop(const counter_ptr_t& counter);
  void ResumeIfTop(const counter_ptr_t& counter);
  // Removes the counter (from the top, resuming the one below; or its uppermost entry further down,
  // touching nothing else) and stops it in every case, with the amount unless it is 0.
  void PopCounter(const counter_ptr_t& counter, const boost::posix_time::ptime& stopTime, uint64_t amount);
  // Erases every entry of the counter without pausing, resuming or stopping anything.
  void RemoveCounter(const counter_ptr_t& counter);
  counters_t& GetCounters();

 private:
  boost::shared_ptr<CThreadContext> m_parent;
  bool m_unrestricted;
  bool m_inherit;
  boost::recursive_mutex m_mutex;
  boost::optional<int> m_inherited_id;
  counters_t m_counters;
};

}  // namespace synch
