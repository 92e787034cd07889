/*
 * Starts a boost::thread on Run in the constructor and keeps whatever ends it badly in the
 * completion port m_port. A start failure leaves m_thread empty with the failure stored, and a
 * body failure is logged and stored from the new thread. An interruption passes to Boost
 * untouched. Join, GetId and RethrowIfFailed check the port first, so a stored failure takes
 * precedence over every other answer. The destructor depends on this: it detaches a thread whose
 * failure is already stored instead of waiting for it.
 */
#include "synch/function_thread.h"

#include <boost/bind/bind.hpp>
#include <boost/chrono/duration.hpp>
#include <boost/chrono/system_clocks.hpp>
#include <boost/thread/exceptions.hpp>

#include <cerrno>
#include <exception>

#include "base/process_clock.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "text/format_message.h"

namespace synch {

Thread::Thread(const boost::function<void()>& body, const std::string& name) : m_name(MakeName(name)) {
  uint32_t caller_id = 0;
  try {
    caller_id = GetCurrentThreadId();
    // The bound call carries this object's address, so the object has to outlive the running
    // thread.
    m_thread.reset(new boost::thread(boost::bind(&Thread::Run, this, body, m_name)));
  } catch (const std::exception& e) {
    m_thread.reset();
    const std::string message =
        util::format_message("Thread [%1]: Cant start thread [%2].", caller_id, m_name);
    m_port.set_failed(message, e);
    logging::default_section().error(message);
    logging::default_section().error(e.what());
  }
}

Thread::~Thread() {
  if (m_thread && m_thread->joinable()) {
    try {
      // A failure already stored makes Join throw before waiting, and the detach below then lets
      // the thread go.
      Join(-1);
    } catch (const std::exception& e) {
      try {
        logging::default_section().error(
            util::format_message("Thread [%1] crashed when trying join.", m_name));
        logging::default_section().error(e.what());
      } catch (...) {
      }
    }
  }
  if (m_thread && m_thread->joinable()) {
    m_thread->detach();
  }
}

void Thread::Run(const boost::function<void()>& body, const std::string& name) {
  const uint32_t id = GetCurrentThreadId();
  try {
    logging::trace_t trace(logging::cli_section(), util::format_message("Thread [%1].", name));
    // An empty function object becomes boost::bad_function_call and is stored like any other
    // failure.
    if (body.empty()) {
      throw boost::bad_function_call();
    }
    body();
    trace.succeeded();
  } catch (const boost::thread_interrupted&) {
    // An interruption ends the thread the way Boost ends it.
    throw;
  } catch (const std::exception& e) {
    try {
      const std::string message = util::format_message("Thread [%1](%2) failed.", name, id);
      logging::default_section().error_with_exception(message, e);
      m_port.set_failed(message, e);
    } catch (...) {
    }
  } catch (...) {
    // Anything else would end the process from inside Boost's thread start-up; keep it as a failure.
    try {
      const std::string message = util::format_message("Thread [%1](%2) failed.", name, id);
      logging::default_section().error(message);
      m_port.set_failed(message);
    } catch (...) {
    }
  }
}

void Thread::RequireThread() const {
  if (!m_thread) {
    throw exc::runtime_exc_t("No thread was started.");
  }
}

void Thread::RefuseSelfJoin() const {
  if (m_thread->get_id() == boost::this_thread::get_id()) {
    throw boost::thread_resource_error(EDEADLK, "boost thread: trying joining itself");
  }
}

bool Thread::Join() {
  // Checked before RequireThread, so after a failed start the start failure is thrown rather than
  // "No thread was started."
  m_port.rethrow_if_failed();
  RequireThread();
  RefuseSelfJoin();
  if (!m_thread->joinable()) {
    return false;
  }
  m_thread->join();
  // The body may have failed while this thread waited.
  m_port.rethrow_if_failed();
  return true;
}

bool Thread::Join(int32_t milliseconds) {
  m_port.rethrow_if_failed();
  RequireThread();
  RefuseSelfJoin();
  if (!m_thread->joinable()) {
    return false;
  }
  if (milliseconds < 0) {
    m_thread->join();
  } else if (!m_thread->try_join_until(boost::chrono::steady_clock::now() +
                                       boost::chrono::milliseconds(milliseconds))) {
    return false;
  }
  m_port.rethrow_if_failed();
  return true;
}

bool Thread::IsRunning() {
  if (m_port.is_failed() || !m_thread) {
    return false;
  }
  // Asked from inside the thread itself, IsRunning throws as a self-join does.
  RefuseSelfJoin();
  if (!m_thread->joinable()) {
    return false;
  }
  // A deadline of now never blocks, and a failure the body stored is not rethrown here.
  return !m_thread->try_join_until(boost::chrono::steady_clock::now());
}

bool Thread::IsJoinable() const { return m_thread && m_thread->joinable(); }

void Thread::Detach() {
  if (m_thread) {
    m_thread->detach();
  }
}

void Thread::Interrupt() {
  if (m_thread) {
    m_thread->interrupt();
  }
}

uint32_t Thread::GetId() {
  m_port.rethrow_if_failed();
  RequireThread();
  // Truncated like util::get_current_thread_id, so both name a thread alike.
  return static_cast<uint32_t>(m_thread->native_handle());
}

const std::string& Thread::GetName() const { return m_name; }

bool Thread::IsFailed() { return m_port.is_failed(); }

std::string Thread::GetErrorText() { return m_port.get_error_text(); }

void Thread::RethrowIfFailed() { m_port.rethrow_if_failed(); }

// "" becomes "<Unnamed Thread>"; any other name is kept.
std::string Thread::MakeName(const std::string& name) { return name.empty() ? "<Unnamed Thread>" : name; }

uint32_t Thread::GetCurrentThreadId() { return util::get_current_thread_id(); }

void Thread::SetCurrentThreadName(const std::string&) {}

}  // namespace synch
