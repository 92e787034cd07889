#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "logging/log_section.h"
#include "posix/posix_manual_reset_event.h"
#include "posixsignalsafelib/ctrl_c_sync_point.h"
#include "synch/thread.h"

namespace posix {

// Runs the work of an interrupt outside signal context: a thread that unblocks the given signals for
// itself, waits on the sync point the handlers post to, and then either runs the callback (a Ctrl-C
// was signalled) or ends (a stop request). It handles exactly one wake-up. Logs on the "sig" section.
class CPosixCtrlCExecThread {
 public:
  using sync_point_ptr_t = std::shared_ptr<posixsignalsafelib::CSignalHandlerCtrlCThreadSyncPoint>;

  // Returns once the thread runs. The default callback stops the application-shutdown stop event.
  CPosixCtrlCExecThread(const std::vector<int>& signals, sync_point_ptr_t syncPoint,
                        std::function<void()>&& callback = DefaultCallback());
  // Stops the thread; a failure is logged as "Failed to stop Ctrl-C thread." and swallowed.
  ~CPosixCtrlCExecThread();
  CPosixCtrlCExecThread(const CPosixCtrlCExecThread&) = delete;
  CPosixCtrlCExecThread& operator=(const CPosixCtrlCExecThread&) = delete;

  // Wakes a running thread with a stop request and joins it; nothing once it has ended.
  void Stop();

  static std::function<void()> DefaultCallback();

 private:
  static void RunThread(void* self);
  void Run();

  logging::log_section_t m_log;
  sync_point_ptr_t m_sync_point;
  boost::shared_ptr<synch::thread_t> m_thread;
  posix_manual_reset_event_t m_started;
  int32_t m_thread_id;
  std::function<void()> m_callback;
  std::vector<int> m_signals;
};

}  // namespace posix
