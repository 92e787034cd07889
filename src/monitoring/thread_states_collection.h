#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <atomic>
#include <cstdint>
#include <map>

#include "monitoring/thread_state.h"

namespace monitoring {

// The process-wide registry of thread states, keyed by thread id. Traces look up the calling
// thread's record on every start, so lookups take the lock shared.
class CThreadStatesCollection {
 public:
  // Created on first use, once per process.
  static boost::shared_ptr<CThreadStatesCollection> Instance();

  // The calling thread's record, empty when the thread is not registered (the main thread never is).
  boost::shared_ptr<CThreadState> GetCurrentThreadState();
  // Replaces a record stored under the same thread id.
  void AddThreadState(const boost::shared_ptr<CThreadState>& state);
  // Empties the slot of the record's thread id, whichever record it holds.
  void RemoveThreadState(const boost::shared_ptr<CThreadState>& state);

  // Whether thread registrations log their start and finish; true at creation.
  bool IsLoggingEnabled() const;
  void SetLoggingEnabled(bool enabled);

 private:
  CThreadStatesCollection();

  boost::shared_mutex m_lock;
  std::map<uint32_t, boost::shared_ptr<CThreadState>> m_states;
  std::atomic<bool> m_logging_enabled{true};
};

}  // namespace monitoring
