/*
 * A cancellation source. Stop records the reason and the raised flag under the mutex, sets the
 * waitable event, and then fails each registered completion port with an exception built from the
 * reason. Registrations are keyed by the port's address, so registering the same port twice keeps
 * one entry and Unregister needs only the address.
 */
#include "synch/stop_evt.h"

#include <boost/make_shared.hpp>

#include <atomic>

#include "exc/runtime_exc.h"

namespace synch {

namespace {

// The trace event a stop adds to the exception it hands to its registrations.
constexpr int kStopTraceEvent = 4;

uintptr_t key_of(const void* address) { return reinterpret_cast<uintptr_t>(address); }

}  // namespace

CStopEvt::CStopEvt() : CStopEvt("Operation is terminated.") {}

CStopEvt::CStopEvt(const std::string& reason)
    : m_stopped(false),
      m_reason(reason),
      m_waitable(boost::make_shared<posix::CPosixWaitableManualEvent>(false)) {}

// Both never destroyed: threads still running at exit, and the Ctrl-C thread's callback, may stop or
// ask them until the very end.
CStopEvt& CStopEvt::ApplicationShutdown() {
  static CStopEvt* const event = new CStopEvt("Application is shutting down.");
  return *event;
}

CStopEvt& CStopEvt::JobTermination() {
  static CStopEvt* const event = new CStopEvt("Job is being terminated.");
  return *event;
}

// Calling both accessors constructs the two events up front, so later first uses do not allocate.
void CStopEvt::CreateGlobalEvents() {
  ApplicationShutdown();
  JobTermination();
}

void CStopEvt::Stop(const std::string& reason) {
  std::map<uintptr_t, port_ptr_t> ports;
  {
    boost::mutex::scoped_lock guard(m_mutex);
    m_reason = reason;
    m_stopped = true;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // The registrations are copied so that set_failed runs after the lock is released; a port that
    // unregisters itself from its failure would otherwise lock the non-recursive mutex a second
    // time and deadlock.
    ports = m_registrations;
    m_waitable->SetState(true);
  }
  exc::runtime_exc_t stop(reason);
  stop.add_event(kStopTraceEvent);
  for (const auto& entry : ports) {
    entry.second->set_failed(stop);
  }
}

// Repeats the stop with the current reason, for example "Job is being terminated." for
// JobTermination unless an earlier Stop replaced it.
void CStopEvt::Stop() { Stop(GetReason()); }

void CStopEvt::Reset() {
  boost::mutex::scoped_lock guard(m_mutex);
  m_stopped = false;
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

bool CStopEvt::IsStopped() {
  boost::mutex::scoped_lock guard(m_mutex);
  return m_stopped;
}

std::string CStopEvt::GetReason() {
  boost::mutex::scoped_lock guard(m_mutex);
  return m_reason;
}

boost::shared_ptr<posix::CPosixWaitableManualEvent> CStopEvt::GetWaitableEvent() {
  boost::mutex::scoped_lock guard(m_mutex);
  return m_waitable;
}

void CStopEvt::Register(const port_ptr_t& port) {
  boost::mutex::scoped_lock guard(m_mutex);
  m_registrations[key_of(port.get())] = port;
  if (m_stopped) {
    port->set_failed(exc::runtime_exc_t(m_reason));
  }
}

void CStopEvt::Unregister(const void* portAddress) {
  boost::mutex::scoped_lock guard(m_mutex);
  m_registrations.erase(key_of(portAddress));
}

// The static forms accept a null stop event and then do nothing, so callers need not check for
// null.
void CStopEvt::Register(CStopEvt* stopEvt, const port_ptr_t& port) {
  if (stopEvt) {
    stopEvt->Register(port);
  }
}

void CStopEvt::Unregister(CStopEvt* stopEvt, const void* portAddress) {
  if (stopEvt) {
    stopEvt->Unregister(portAddress);
  }
}

}  // namespace synch
