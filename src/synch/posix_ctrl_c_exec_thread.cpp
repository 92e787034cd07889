/*
 * Runs Ctrl-C work on a dedicated thread. The constructor starts it and blocks until the thread
 * has unblocked the configured signals. The thread then sleeps on the sync point the handlers post
 * to, and one wake-up either runs the callback or ends it. Stop posts that same sync point and
 * joins, and the destructor does the same through Stop.
 */
#include "synch/posix_ctrl_c_exec_thread.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <exception>

#include "exc/runtime_exc.h"
#include "synch/stop_evt.h"
#include "text/format_message.h"

namespace posix {

namespace {

// 21 days, the library's "without limit".
constexpr int kUnlimitedMs = 1814400000;

}  // namespace

std::function<void()> CPosixCtrlCExecThread::DefaultCallback() {
  // Stop() without an argument keeps the event's current reason, by default "Application is
  // shutting down.".
  return [] { synch::CStopEvt::ApplicationShutdown().Stop(); };
}

CPosixCtrlCExecThread::CPosixCtrlCExecThread(const std::vector<int>& signals, sync_point_ptr_t syncPoint,
                                             std::function<void()>&& callback)
    : m_log("sig"),
      m_sync_point(std::move(syncPoint)),
      m_started(false),
      m_thread_id(-1),
      m_callback(std::move(callback)),
      m_signals(signals) {
  if (!m_sync_point) {
    throw exc::runtime_exc_t("Got no sync point between Ctrl-C processing thread and signal handlers.");
  }
  // The thread is started in the body, after every member is initialized, because Run reads
  // m_signals, m_callback and m_started as soon as the thread runs.
  m_thread = boost::make_shared<synch::thread_t>(&CPosixCtrlCExecThread::RunThread, this, "Ctrl-C thread");
  m_log.info("Waiting for Ctrl-C processing thread...");
  // m_started is set only after the signals are unblocked on the new thread, so a signal that
  // arrives after construction finds a thread able to take it.
  if (!m_started.Wait(kUnlimitedMs)) {
    throw exc::runtime_exc_t("Ctrl-C processing thread failed to start.");
  }
  m_log.info(util::format_message("Ctrl-C thread has been started. ID: [%1]", m_thread_id));
}

CPosixCtrlCExecThread::~CPosixCtrlCExecThread() {
  try {
    Stop();
  } catch (const std::exception& e) {
    m_log.error_with_exception("Failed to stop Ctrl-C thread.", e);
  }
}

void CPosixCtrlCExecThread::Stop() {
  if (m_thread && m_thread->IsRunning()) {
    m_sync_point->Post();
    m_thread->Join(kUnlimitedMs);
    m_log.info("Ctrl-C thread stopped.");
  }
}

void CPosixCtrlCExecThread::RunThread(void* self) { static_cast<CPosixCtrlCExecThread*>(self)->Run(); }

void CPosixCtrlCExecThread::Run() {
  try {
    m_thread_id = static_cast<int32_t>(getpid());
    sigset_t set;
    sigemptyset(&set);
    for (int signal : m_signals) {
      sigaddset(&set, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    m_started.Set();
    m_sync_point->Wait();
    if (m_sync_point->TestAndSetCtrlC()) {
      m_log.info("Processing CtrlC signal.");
      if (m_callback) {
        m_callback();
      }
    } else {
      m_log.info("CtrlC thread received stop signal. Exiting.");
    }
  } catch (const std::exception& e) {
    m_log.error_with_exception("Exception in the CtrlC thread", e);
  }
}

}  // namespace posix
