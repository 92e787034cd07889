#include "synch/thread.h"

#include <boost/make_shared.hpp>

#include <pthread.h>

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "base/cancel_state_scope.h"
#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "monitoring/thread_state_registration.h"
#include "synch/current_thread_id.h"
#include "synch/function_thread.h"
#include "synch/stop_evt_collection.h"
#include "text/format_message.h"
#include "workload/thread_workload_scope.h"

namespace synch {

namespace {

std::string id_text(const thread_t::id_cell_ptr_t& cell) {
  return cell ? std::to_string(cell->load()) : std::string("unknown");
}

}  // namespace

void thread_t::thread_exec_proc_t::operator()() {
  // Terminate may cancel this thread. Unwinding from a cancellation through the registrations'
  // destructors while they log or unregister would leave noexcept functions and end the process, so
  // only the procedure itself is cancellable. The state is not restored on the way out: the thread
  // ends with this function.
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  try {
    CThreadContext::GetCurrent()->SetParent(creator_context);
    thread_id->store(GetCurrentThreadId());
    {
      monitoring::CThreadStateRegistration monitor(name, static_cast<int32_t>(creator_id));
      CStopEvtThreadRegistration stop_registration(creator_id);
      Thread::SetCurrentThreadName(name);
      workload::CThreadWorkloadScope workload_scope;
      // Disables cancellation again before the scopes above close, whether the procedure returns,
      // throws or is cancelled.
      const util::cancel_state_scope_t cancellable(PTHREAD_CANCEL_ENABLE);
      procedure(argument);
    }
  } catch (const std::exception& e) {
    // Forced unwinding of a cancelled thread is no std::exception and passes on untouched.
    try {
      logging::default_section().error_exception(e);
      port->set_failed(util::format_message("Thread [%1](%2) failed.", name, thread_id->load()), e);
    } catch (...) {
    }
  }
  creator_context.reset();
  finished->Set();
}

thread_t::thread_t(const procedure_t& procedure, void* argument, const std::string& name)
    : thread_t(procedure, argument, name, boost::make_shared<completion_port_t>()) {}

thread_t::thread_t(const procedure_t& procedure, void* argument, const std::string& name,
                   const port_ptr_t& port)
    : m_thread_id(boost::make_shared<std::atomic<uint32_t>>(0)),
      m_finished(boost::make_shared<posix::posix_manual_reset_event_t>(false)),
      m_port(port),
      m_name(name) {
  Start(procedure, argument);
}

void thread_t::Start(const procedure_t& procedure, void* argument) {
  thread_exec_proc_t proc{argument,
                          procedure,
                          m_finished,
                          m_name,
                          GetCurrentThreadId(),
                          m_thread_id,
                          m_port,
                          CThreadContext::GetCurrent()};
  m_ptr_boost_thread = boost::make_shared<boost::thread>(proc);
}

thread_t::~thread_t() {
  if (!m_ptr_boost_thread) {
    return;
  }
  try {
    if (m_thread_id->load() == GetCurrentThreadId()) {
      // Destroyed by its own procedure: a join would deadlock, so the thread is let go.
      m_ptr_boost_thread->detach();
    } else if (m_ptr_boost_thread->joinable()) {
      m_ptr_boost_thread->join();
    }
  } catch (const std::exception& e) {
    try {
      logging::default_section().error_with_exception("~thread_t", e);
    } catch (...) {
    }
  }
}

bool thread_t::Wait(int milliseconds) { return m_finished->Wait(milliseconds); }

void thread_t::Join(int milliseconds) {
  try {
    if (!m_finished->Wait(milliseconds)) {
      throw exc::runtime_exc_t("Thread not finished within [%1] milliseconds.", milliseconds);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt2("Failed to wait for thread [%1](%2) to finish.", id_text(m_thread_id),
                                   m_name, e);
  }
}

bool thread_t::IsRunning() { return !m_finished->Wait(0); }

bool thread_t::IsAlive() {
  if (!m_ptr_boost_thread) {
    throw exc::runtime_exc_t("Cannot get thread id: m_ptr_boost_thread not set.");
  }
  return IsRunning();
}

uint32_t thread_t::GetThreadId() {
  if (!m_ptr_boost_thread) {
    throw exc::runtime_exc_t("Cannot get thread id. m_ptr_boost_thread not set.");
  }
  // Truncated like util::get_current_thread_id, so it matches the ids in log lines and registries.
  return static_cast<uint32_t>(m_ptr_boost_thread->native_handle());
}

void thread_t::Terminate() {
  if (!m_ptr_boost_thread) {
    throw exc::runtime_exc_t("Cannot terminate thread: m_ptr_boost_thread not set.");
  }
  // 0 while the thread has not stored its id; the handle below is valid from construction on, and a
  // thread cancelled before its procedure runs acts on the request at the procedure's first
  // cancellation point.
  const uint32_t id = m_thread_id->load();
  if (!m_ptr_boost_thread->joinable()) {
    throw exc::runtime_exc_t("Cannot terminate thread [%1](%2): the thread has already been joined.", id,
                             m_name);
  }
  const int cancelled = pthread_cancel(m_ptr_boost_thread->native_handle());
  if (cancelled != 0) {
    throw posix::errno_exc_t("Failed to terminate thread %1", std::to_string(id), cancelled);
  }
  const int joined = pthread_join(m_ptr_boost_thread->native_handle(), nullptr);
  // boost::thread cannot learn that its thread was joined behind its back (its own join would wait
  // forever for a cancelled thread, and its destructor would detach the reaped one). Its handle is
  // therefore moved out and deliberately never destroyed; the empty object left here is not joinable,
  // so neither a second Terminate nor the destructor touches the thread again. The kept handles stay
  // reachable from a list that is never destroyed either.
  static auto* const terminated = new std::vector<std::unique_ptr<boost::thread>>();
  static auto* const terminated_lock = new std::mutex();
  {
    std::lock_guard<std::mutex> guard(*terminated_lock);
    terminated->push_back(std::make_unique<boost::thread>(std::move(*m_ptr_boost_thread)));
  }
  if (joined != 0) {
    throw posix::errno_exc_t("Failed to terminate thread %1", std::to_string(id), joined);
  }
  // A cancelled procedure never reaches the step that sets the event; without it the thread would
  // count as running for ever and every Join would time out.
  m_finished->Set();
}

bool thread_t::HasFailed() { return m_port->is_failed(); }

std::string thread_t::GetFailureText() { return m_port->get_error_text(); }

void thread_t::RethrowFailure() { m_port->rethrow_if_failed(); }

}  // namespace synch
