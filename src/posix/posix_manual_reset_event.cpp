/*
 * Implements a manual-reset event from a pthread mutex and condition variable: Set wakes all
 * waiters, and the event stays signalled until Reset or a WaitAndReset consumes it. An event can
 * link signaller events and Sets them whenever it is Set itself. WaitForAny uses this to wait on
 * several events through one temporary signaller. Lock and wait failures are thrown as
 * boost::system::system_error, except in UnlinkSignaller, which returns the code.
 */
#include "posix/posix_manual_reset_event.h"

#include <sys/time.h>

#include <boost/make_shared.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <cerrno>
#include <ctime>

#include "exc/runtime_exc.h"

namespace posix {

namespace {

// What a limit of -1 stands for: 21 days.
const long kInfiniteWaitSeconds = 1814400;

[[noreturn]] void throw_system_error(int error, const char* text) {
  throw boost::system::system_error(boost::system::error_code(error, boost::system::system_category()), text);
}

void lock_or_throw(pthread_mutex_t* mutex, const char* text) {
  const int rc = pthread_mutex_lock(mutex);
  if (rc != 0) {
    throw_system_error(rc, text);
  }
}

// Unlocks in its destructor, so a throw from broadcast, wait or a linked Set still releases the
// mutex.
class unlock_on_exit_t {
 public:
  explicit unlock_on_exit_t(pthread_mutex_t* mutex) : m_mutex(mutex) {}
  ~unlock_on_exit_t() { pthread_mutex_unlock(m_mutex); }
  unlock_on_exit_t(const unlock_on_exit_t&) = delete;
  unlock_on_exit_t& operator=(const unlock_on_exit_t&) = delete;

 private:
  pthread_mutex_t* m_mutex;
};

// Builds an absolute realtime deadline for pthread_cond_timedwait. Example: a current time of 10 s
// 800000 us plus 1500 ms gives 11 s and 1300000000 ns, which is carried to 12 s 300000000 ns.
timespec deadline_after(int milliseconds) {
  timeval now{};
  gettimeofday(&now, nullptr);
  timespec deadline{};
  if (milliseconds < 0) {
    deadline.tv_sec = now.tv_sec + kInfiniteWaitSeconds;
    deadline.tv_nsec = now.tv_usec * 1000L;
    return deadline;
  }
  deadline.tv_sec = now.tv_sec + milliseconds / 1000;
  deadline.tv_nsec = now.tv_usec * 1000L + static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec > 999999999L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

}  // namespace

posix_manual_reset_event_t::posix_manual_reset_event_t(bool initiallySet) : m_signalled(initiallySet) {
  int rc = pthread_mutex_init(&m_mutex, nullptr);
  if (rc != 0) {
    throw_system_error(rc, "cannot create event (mutex)");
  }
  rc = pthread_cond_init(&m_condition, nullptr);
  if (rc != 0) {
    // The mutex is already initialised here, so it is destroyed before the throw; the destructor
    // will not run.
    pthread_mutex_destroy(&m_mutex);
    throw_system_error(rc, "cannot create event (condition)");
  }
}

posix_manual_reset_event_t::~posix_manual_reset_event_t() {
  pthread_cond_destroy(&m_condition);
  pthread_mutex_destroy(&m_mutex);
}

void posix_manual_reset_event_t::Set() {
  lock_or_throw(&m_mutex, "cannot signal event (lock)");
  unlock_on_exit_t unlock(&m_mutex);
  SetLocked();
}

void posix_manual_reset_event_t::SetLocked() {
  m_signalled = true;
  const int rc = pthread_cond_broadcast(&m_condition);
  if (rc != 0) {
    throw_system_error(rc, "cannot signal event");
  }
  // Linked events are locked while this one is held: locks go from an event to its signallers.
  for (const auto& linked : m_linked) {
    linked->Set();
  }
}

void posix_manual_reset_event_t::Reset() {
  lock_or_throw(&m_mutex, "cannot reset event (lock)");
  unlock_on_exit_t unlock(&m_mutex);
  m_signalled = false;
}

bool posix_manual_reset_event_t::IsSet() {
  lock_or_throw(&m_mutex, "IsSet failed (lock)");
  unlock_on_exit_t unlock(&m_mutex);
  return m_signalled;
}

bool posix_manual_reset_event_t::Wait(int milliseconds) { return TimedWait(milliseconds, false); }

bool posix_manual_reset_event_t::WaitAndReset(int milliseconds) { return TimedWait(milliseconds, true); }

bool posix_manual_reset_event_t::TimedWait(int milliseconds, bool reset) {
  // The deadline is taken before locking, so time spent waiting for the mutex counts against the
  // limit.
  const timespec deadline = deadline_after(milliseconds);
  lock_or_throw(&m_mutex, "wait for event failed (lock)");
  unlock_on_exit_t unlock(&m_mutex);
  // A limit of 0 only samples the state. The loop re-checks m_signalled after each wakeup, so
  // spurious wakeups are absorbed.
  while (!m_signalled && milliseconds != 0) {
    const int rc = pthread_cond_timedwait(&m_condition, &m_mutex, &deadline);
    if (rc == ETIMEDOUT) {
      break;
    }
    if (rc != 0) {
      throw_system_error(rc, "cannot wait for event");
    }
  }
  const bool signalled = m_signalled;
  // Only the first waiter to get the lock after a Set consumes it; the other WaitAndReset callers
  // see it cleared and keep waiting.
  if (signalled && reset) {
    m_signalled = false;
  }
  return signalled;
}

void posix_manual_reset_event_t::SetSignalledConditionEvent(const event_ptr_t& signaller) {
  lock_or_throw(&m_mutex, "SetSignalledConditionEvent failed (lock)");
  unlock_on_exit_t unlock(&m_mutex);
  // When the event is already signalled, the new signaller is Set at once instead of stored, since
  // no later Set would reach it.
  if (m_signalled) {
    for (const auto& linked : m_linked) {
      linked->Set();
    }
    signaller->Set();
    return;
  }
  m_linked.insert(signaller);
}

posix_manual_reset_event_t::event_set_t posix_manual_reset_event_t::GetConditionEventSet() {
  lock_or_throw(&m_mutex, "GetConditionEventSet failed (lock)");
  unlock_on_exit_t unlock(&m_mutex);
  return m_linked;
}

// Returns the error code rather than throwing, because its caller is a destructor.
int posix_manual_reset_event_t::UnlinkSignaller(const event_ptr_t& signaller) {
  const int rc = pthread_mutex_lock(&m_mutex);
  if (rc != 0) {
    return rc;
  }
  m_linked.erase(signaller);
  pthread_mutex_unlock(&m_mutex);
  return 0;
}

int posix_manual_reset_event_t::WaitForAny(const std::vector<event_ptr_t>& events, int milliseconds,
                                           bool* timedOut) {
  // Fast path: the lowest index already set wins, and no signaller is created.
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i]->IsSet()) {
      return static_cast<int>(i);
    }
  }

  const event_ptr_t signaller = boost::make_shared<posix_manual_reset_event_t>(false);
  // However the call ends, the signaller leaves the events' linked sets again. An unlink that fails
  // (only with a broken mutex) leaves it linked, which costs a spurious Set and nothing else.
  struct links_t {
    const event_ptr_t& signaller;
    std::vector<event_ptr_t> linked;
    ~links_t() {
      for (const auto& event : linked) {
        event->UnlinkSignaller(signaller);
      }
    }
  } links{signaller, {}};
  // Each event joins the cleanup list before it is linked, so if linking throws midway, every
  // event touched so far is still unlinked.
  for (const auto& event : events) {
    links.linked.push_back(event);
    event->SetSignalledConditionEvent(signaller);
  }

  if (!signaller->WaitAndReset(milliseconds)) {
    // timedOut is only ever set to true, so a caller must initialise it.
    if (timedOut != nullptr) {
      *timedOut = true;
    }
    return -1;
  }
  // Returns the lowest set index, which need not be the event that fired. If every event was reset
  // again in between, the error below is thrown.
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i]->IsSet()) {
      return static_cast<int>(i);
    }
  }
  throw exc::runtime_exc_t("Signaller was signalled but no event is finished");
}

}  // namespace posix
