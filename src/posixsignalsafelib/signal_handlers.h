#pragma once

#include <signal.h>

// The handlers the full signal set-up installs (SA_SIGINFO). Each writes through the signal-safe
// log writer on the log target: no allocation, no lock, errno preserved.
namespace posixsignalsafelib {

// Logs the signal and its sender, writes "POSIX: Received CTRL-C signal." to standard output and
// wakes the Ctrl-C thread with the Ctrl-C flag set.
void CtrlCSignalHandler(int signal, siginfo_t* info, void* context);
// As the Ctrl-C handler, without the line on standard output.
void ShutdownSignalHandler(int signal, siginfo_t* info, void* context);
// Wakes the Ctrl-C thread without the flag, which it takes for a request to end.
void StopSignalHandler(int signal, siginfo_t* info, void* context);
// Logs the signal and its sender, then _exit(1).
void ExitSignalHandler(int signal, siginfo_t* info, void* context);
// For SIGPIPE logs the signal and its sender and returns; any other signal is ignored silently.
void PipeSignalHandler(int signal, siginfo_t* info, void* context);
// Logs the signal and its sender, then lets the signal's default action end the process.
void FatalSignalHandler(int signal, siginfo_t* info, void* context);
// As the fatal handler, with a stack trace in the log.
void FatalSignalWithBacktraceHandler(int signal, siginfo_t* info, void* context);
// For SIGTERM and SIGINT: wakes the Ctrl-C thread with the flag set, silently nothing without one.
void TerminateSignalHandler(int signal, siginfo_t* info, void* context);

}  // namespace posixsignalsafelib
