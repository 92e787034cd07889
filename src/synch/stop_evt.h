#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <map>
#include <string>

#include "posix/posix_waitable_manual_event.h"
#include "synch/completion_port.h"

namespace synch {

// The cancellation source of long-running work: a flag with a reason, a pollable event that a
// blocked thread can wait on beside its descriptors, and the completion ports to fail when a stop
// comes. A stop keeps the registrations, so a second stop notifies them again.
class CStopEvt {
 public:
  using port_ptr_t = boost::shared_ptr<i_completion_port>;

  // The reason "Operation is terminated.".
  CStopEvt();
  explicit CStopEvt(const std::string& reason);
  CStopEvt(const CStopEvt&) = delete;
  CStopEvt& operator=(const CStopEvt&) = delete;

  // Process-wide, reasons "Application is shutting down." and "Job is being terminated.".
  static CStopEvt& ApplicationShutdown();
  static CStopEvt& JobTermination();
  static void CreateGlobalEvents();

  // Sets the flag and the waitable event, then fails every registered port, outside the lock, with
  // an exc::runtime_exc_t carrying the reason and trace event 4. A port that throws ends the
  // notification with that exception.
  void Stop(const std::string& reason);
  void Stop();
  // Clears the flag only: the reason stays and the waitable event stays set.
  void Reset();
  bool IsStopped();
  std::string GetReason();
  boost::shared_ptr<posix::CPosixWaitableManualEvent> GetWaitableEvent();

  // A port registered after a stop is failed at once, under the lock: it must not call back into
  // this stop event from its failure.
  void Register(const port_ptr_t& port);
  void Unregister(const void* portAddress);
  static void Register(CStopEvt* stopEvt, const port_ptr_t& port);
  static void Unregister(CStopEvt* stopEvt, const void* portAddress);

 private:
  boost::mutex m_mutex;
  bool m_stopped;
  std::string m_reason;
  boost::shared_ptr<posix::CPosixWaitableManualEvent> m_waitable;
  std::map<uintptr_t, port_ptr_t> m_registrations;
};

}  // namespace synch
