/*
 * Signal handlers. Each one opens a CSignalSafeLogWriter on the shared log target and, except for
 * the stop handler, logs the signal and its sender. Each then posts the Ctrl-C sync point copied
 * from the process-wide slot, exits, or restores the default action and raises the signal again,
 * so the process ends as it would have without a handler.
 */
#include "posixsignalsafelib/signal_handlers.h"

#include <unistd.h>

#include <cstring>
#include <memory>

#include "posixsignalsafelib/ctrl_c_sync_point.h"
#include "posixsignalsafelib/signal_log_target.h"
#include "posixsignalsafelib/signal_safe_log_writer.h"
#include "posixsignalsafelib/signal_sync_point_slot.h"

namespace posixsignalsafelib {

namespace {

const char kNoSyncPoint[] = "Sync point with Posix Ctrl-C thread is unavailable.";

void WriteSignalAndSender(CSignalSafeLogWriter& writer, siginfo_t* info) {
  writer.WriteSignalInfo(info);
  // Without siginfo the sender pid is 0.
  writer.WriteSenderCommandLine(info != nullptr ? info->si_pid : 0);
}

void SignalCtrlCOrReport(CSignalSafeLogWriter& writer) {
  // The local copy keeps the sync point alive while posting, even if SetCtrlCSyncPoint replaces it
  // meanwhile.
  std::shared_ptr<CSignalHandlerCtrlCThreadSyncPoint> sync_point = GetCtrlCSyncPoint();
  if (sync_point) {
    sync_point->SignalCtrlC(writer);
  } else {
    writer.Write(kNoSyncPoint, kSignalLogInfo, true, true);
  }
}

void WriteStdout(const char* text) {
  // Uses write on descriptor 1, which is async-signal-safe where stdio is not. A short or failed
  // write is ignored.
  ssize_t ignored = ::write(1, text, std::strlen(text));
  (void)ignored;
}

}  // namespace

void CtrlCSignalHandler(int signal, siginfo_t* info, void*) {
  CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
  WriteSignalAndSender(writer, info);
  WriteStdout("POSIX: Received CTRL-C signal.\n");
  SignalCtrlCOrReport(writer);
  writer.Close();
}

void ShutdownSignalHandler(int signal, siginfo_t* info, void*) {
  CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
  WriteSignalAndSender(writer, info);
  SignalCtrlCOrReport(writer);
  writer.Close();
}

void StopSignalHandler(int signal, siginfo_t*, void*) {
  CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
  std::shared_ptr<CSignalHandlerCtrlCThreadSyncPoint> sync_point = GetCtrlCSyncPoint();
  if (sync_point) {
    sync_point->SignalStop(writer);
  } else {
    writer.Write("Sync point with Posix Ctrl-C thread is unavailable. Stop signal will be dropped.",
                 kSignalLogInfo, true, true);
  }
  sync_point.reset();
  writer.Close();
}

void ExitSignalHandler(int signal, siginfo_t* info, void*) {
  CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
  WriteSignalAndSender(writer, info);
  // _exit skips atexit handlers and stream flushing, and Close is never reached.
  _exit(1);
}

void PipeSignalHandler(int signal, siginfo_t* info, void*) {
  // Only SIGPIPE is logged. The handler returns, so the failing write sees EPIPE instead of the
  // process ending.
  if (signal != SIGPIPE) {
    return;
  }
  CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
  WriteSignalAndSender(writer, info);
  writer.Close();
}

void FatalSignalHandler(int signal, siginfo_t* info, void*) {
  CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
  WriteSignalAndSender(writer, info);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  // When installed through SetSignalHandler, the signal is blocked while its own handler runs. The
  // raised copy is then delivered on return, so Close runs first.
  writer.Close();
}

void FatalSignalWithBacktraceHandler(int signal, siginfo_t* info, void*) {
  CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
  WriteSignalAndSender(writer, info);
  writer.WriteBacktrace(signal);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  writer.Close();
}

void TerminateSignalHandler(int signal, siginfo_t* info, void*) {
  CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
  WriteSignalAndSender(writer, info);
  // Only SIGTERM and SIGINT post the sync point. Other signals are only logged.
  if (signal == SIGTERM || signal == SIGINT) {
    std::shared_ptr<CSignalHandlerCtrlCThreadSyncPoint> sync_point = GetCtrlCSyncPoint();
    if (sync_point) {
      sync_point->SignalCtrlC(writer);
    }
  }
  writer.Close();
}

}  // namespace posixsignalsafelib
