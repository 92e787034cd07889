/*
 * Sets up the process's signal handling. SetupSignalHandlers creates the Ctrl-C thread and the
 * sync point it shares with the handlers, publishes that point, installs one sigaction per signal
 * and the crash handlers, and blocks the interrupt and stop signals last. The log path and context
 * are only forwarded to posixsignalsafelib. TeardownSignalHandlers releases only the thread that
 * g_ctrl_c_thread keeps alive between the two calls.
 */
#include "posix/signal_setup.h"

#include <errno.h>
#include <pthread.h>

#include <boost/shared_ptr.hpp>

#include <cstring>
#include <memory>
#include <vector>

#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "posixsignalsafelib/crash_handler.h"
#include "posixsignalsafelib/ctrl_c_sync_point.h"
#include "posixsignalsafelib/signal_handlers.h"
#include "synch/posix_ctrl_c_exec_thread.h"
#include "text/format_message.h"

namespace posix {

namespace {

// The set-up keeps the literal numbers of the system it was written for where Linux names them
// differently: 10 (SIGUSR1 here) is the stop request, 24 and 25 (SIGXCPU, SIGXFSZ) end the process,
// 30 (SIGPWR) is fatal. Every other signal is written by its symbol, which has the same number.
constexpr int kStopRequestSignal = 10;
constexpr int kExitSignalA = 25;
constexpr int kExitSignalB = 24;
constexpr int kFatalSignal30 = 30;

// Holds the Ctrl-C thread from set-up to teardown; a second set-up replaces the earlier thread
// through reset.
boost::shared_ptr<CPosixCtrlCExecThread> g_ctrl_c_thread;

}  // namespace

void SetSignalLogFilePath(const std::string& path) {
  // SetLogFilePath returns false when the path does not fit the handlers' field, and the message
  // then reports the rejected length.
  if (!posixsignalsafelib::SetLogFilePath(path)) {
    throw exc::runtime_exc_t(
        "Failed to set the signal log file path [%1]: the path is %2 bytes long, at most 1023 fit.", path,
        path.size());
  }
}

posixsignalsafelib::SSignalLogTarget* GetSignalSafeContext() {
  return &posixsignalsafelib::GetSignalLogTarget();
}

void SetSignalHandler(int signal, signal_handler_t handler) {
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  if (sigaction(signal, &action, nullptr) != 0) {
    // Logging may change errno, so it is saved first and restored afterwards for a caller that
    // reads the sigaction error.
    const int error = errno;
    logging::default_section().error(
        util::format_message("Cannot set custom signal handler for signal [%1] errno [%2]", signal, error));
    errno = error;
  }
}

void SetupSignalHandlers(bool terminateNotifies, bool hangupNotifies, bool followLogLinks) {
  using namespace posixsignalsafelib;
  // The same sync point goes to the thread and, through SetCtrlCSyncPoint, to the handlers, and it
  // is published before any handler that posts to it is installed.
  const auto sync_point = std::make_shared<CSignalHandlerCtrlCThreadSyncPoint>();
  g_ctrl_c_thread.reset(new CPosixCtrlCExecThread(std::vector<int>{kStopRequestSignal, SIGINT}, sync_point,
                                                  CPosixCtrlCExecThread::DefaultCallback()));
  SetCtrlCSyncPoint(sync_point);
  SetFollowSymlinks(followLogLinks);

  SetSignalHandler(SIGINT, &CtrlCSignalHandler);
  SetSignalHandler(kStopRequestSignal, &StopSignalHandler);
  SetSignalHandler(kExitSignalA, &ExitSignalHandler);
  SetSignalHandler(kExitSignalB, &ExitSignalHandler);
  SetSignalHandler(SIGHUP, hangupNotifies ? &ShutdownSignalHandler : &FatalSignalHandler);
  SetSignalHandler(SIGTERM, terminateNotifies ? &ShutdownSignalHandler : &FatalSignalHandler);
  SetSignalHandler(SIGFPE, &FatalSignalHandler);
  SetSignalHandler(SIGILL, &FatalSignalHandler);
  SetSignalHandler(SIGQUIT, &FatalSignalHandler);
  SetSignalHandler(kFatalSignal30, &FatalSignalHandler);
  SetSignalHandler(SIGPIPE, &PipeSignalHandler);

  InstallCrashHandlers();

  // Threads started later by this thread inherit this mask, so they never take an interrupt or
  // stop signal.
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, kStopRequestSignal);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

void TeardownSignalHandlers() {
  // Does nothing when no set-up ran or the thread was already released.
  if (g_ctrl_c_thread) {
    g_ctrl_c_thread->Stop();
    g_ctrl_c_thread.reset();
  }
}

}  // namespace posix
