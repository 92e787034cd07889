#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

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

  // Every record's state on the default section, in ascending thread-id order.
  void LogThreadStates();
  // The trace file becomes "<base>.trace"; an empty base switches the dump off.
  void SetTraceFile(const std::string& base);
  // Replaces the trace file's content with every record's state, in ascending thread-id order. Only a
  // trace file that somebody created beforehand is written: without one nothing happens.
  void DumpThreadStates();

 private:
  CThreadStatesCollection();

  boost::shared_mutex m_lock;
  std::map<uint32_t, boost::shared_ptr<CThreadState>> m_states;
  std::string m_trace_path;
  std::atomic<bool> m_logging_enabled{true};
};

}  // namespace monitoring
