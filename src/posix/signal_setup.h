#pragma once

#include <signal.h>

#include <string>

#include "posixsignalsafelib/signal_log_target.h"

namespace posix {

// Tells the crash and signal handlers which file to append their reports to. The handlers read the
// path as NUL-terminated text from a fixed 1024-byte field, so a path of 1024 bytes or more is
// refused with exc::runtime_exc_t and the earlier path stays in force.
void SetSignalLogFilePath(const std::string& path);

// The block the handlers read: path, path-set flag and link switch.
posixsignalsafelib::SSignalLogTarget* GetSignalSafeContext();

using signal_handler_t = void (*)(int, siginfo_t*, void*);

// Installs one handler with SA_SIGINFO only (no SA_RESTART: interrupted calls fail with EINTR). A
// refusal is logged as "Cannot set custom signal handler for signal [<n>] errno [<e>]", not thrown.
void SetSignalHandler(int signal, signal_handler_t handler);

// The full set-up: a Ctrl-C thread that stops the application-shutdown event on an interrupt, the
// handlers of every signal the process reacts to, the crash handlers, and the interrupt and stop
// signals blocked in the calling thread (and so in the threads it starts afterwards).
void SetupSignalHandlers(bool terminateNotifies, bool hangupNotifies, bool followLogLinks);

// Stops and releases the Ctrl-C thread; handlers, blocked set and sync point stay.
void TeardownSignalHandlers();

}  // namespace posix
