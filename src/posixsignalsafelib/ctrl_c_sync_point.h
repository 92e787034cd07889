#pragma once

#include <semaphore.h>

#include <atomic>
#include <memory>

namespace posixsignalsafelib {

class CSignalSafeLogWriter;

// Hands the work of an interrupt or stop signal from its handler to the Ctrl-C thread: the handler
// posts the semaphore (after setting the flag for a Ctrl-C), the thread waits on it. The flag is
// written before the post, so the woken thread always sees the flag of the post that woke it.
class CSignalHandlerCtrlCThreadSyncPoint {
 public:
  // Throws std::runtime_error "sem_init failed, error: <text>".
  CSignalHandlerCtrlCThreadSyncPoint();
  ~CSignalHandlerCtrlCThreadSyncPoint();
  CSignalHandlerCtrlCThreadSyncPoint(const CSignalHandlerCtrlCThreadSyncPoint&) = delete;
  CSignalHandlerCtrlCThreadSyncPoint& operator=(const CSignalHandlerCtrlCThreadSyncPoint&) = delete;

  // Thread side; both throw std::runtime_error with the step and the system's error text.
  void Wait();
  void Post();
  // The previous value of the Ctrl-C flag, which stays set from then on.
  bool TestAndSetCtrlC();

  // Handler side: async-signal-safe and never throwing; a failed post is written to the log.
  void SignalCtrlC(CSignalSafeLogWriter& writer);
  void SignalStop(CSignalSafeLogWriter& writer);
  void PostFromHandler(CSignalSafeLogWriter& writer);

 private:
  sem_t m_semaphore;
  std::atomic<bool> m_ctrl_c_received;
};

// Publishes the sync point the handlers post to, process-wide, replacing an earlier one. Call it
// before the handlers are installed: handlers only copy the slot.
void SetCtrlCSyncPoint(const std::shared_ptr<CSignalHandlerCtrlCThreadSyncPoint>& syncPoint);

}  // namespace posixsignalsafelib
