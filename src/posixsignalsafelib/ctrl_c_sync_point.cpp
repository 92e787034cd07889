#include "posixsignalsafelib/ctrl_c_sync_point.h"

#include <errno.h>

#include <stdexcept>

#include "posixsignalsafelib/format_system_error.h"
#include "posixsignalsafelib/signal_safe_log_writer.h"
#include "posixsignalsafelib/signal_sync_point_slot.h"

namespace posixsignalsafelib {

namespace {

// The slot is initialised before any code runs (its constructor is constexpr) and never destroyed: a
// signal handler may copy it while the process exits, and a copy must never drop the last reference,
// which would destroy the sync point inside the handler.
union SyncPointSlot {
  constexpr SyncPointSlot() : syncPoint() {}
  ~SyncPointSlot() {}
  std::shared_ptr<CSignalHandlerCtrlCThreadSyncPoint> syncPoint;
};

SyncPointSlot g_slot;

}  // namespace

std::shared_ptr<CSignalHandlerCtrlCThreadSyncPoint> GetCtrlCSyncPoint() { return g_slot.syncPoint; }

void SetCtrlCSyncPoint(const std::shared_ptr<CSignalHandlerCtrlCThreadSyncPoint>& syncPoint) {
  g_slot.syncPoint = syncPoint;
}

CSignalHandlerCtrlCThreadSyncPoint::CSignalHandlerCtrlCThreadSyncPoint() {
  if (sem_init(&m_semaphore, 0, 0) != 0) {
    throw std::runtime_error(FormatSystemError("sem_init failed", errno));
  }
  m_ctrl_c_received = false;
}

CSignalHandlerCtrlCThreadSyncPoint::~CSignalHandlerCtrlCThreadSyncPoint() { sem_destroy(&m_semaphore); }

void CSignalHandlerCtrlCThreadSyncPoint::Wait() {
  while (sem_wait(&m_semaphore) != 0) {
    if (errno != EINTR) {
      throw std::runtime_error(FormatSystemError("sem_wait failed", errno));
    }
  }
}

void CSignalHandlerCtrlCThreadSyncPoint::Post() {
  if (sem_post(&m_semaphore) != 0) {
    throw std::runtime_error(FormatSystemError("sem_post failed.", errno));
  }
}

bool CSignalHandlerCtrlCThreadSyncPoint::TestAndSetCtrlC() { return m_ctrl_c_received.exchange(true); }

void CSignalHandlerCtrlCThreadSyncPoint::SignalCtrlC(CSignalSafeLogWriter& writer) {
  m_ctrl_c_received.exchange(true);
  PostFromHandler(writer);
}

void CSignalHandlerCtrlCThreadSyncPoint::SignalStop(CSignalSafeLogWriter& writer) { PostFromHandler(writer); }

void CSignalHandlerCtrlCThreadSyncPoint::PostFromHandler(CSignalSafeLogWriter& writer) {
  if (sem_post(&m_semaphore) != 0) {
    writer.WriteWithNumber("Cannot call sem_post for the semaphore, errno: ", errno, kSignalLogError);
  }
}

}  // namespace posixsignalsafelib
