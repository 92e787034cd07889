#pragma once

#include <signal.h>

namespace posixsignalsafelib {

// For SIGSEGV and SIGILL: writes the fault, the registers of the interrupted context and a stack
// trace to the log target, then ends the process by SIGSEGV's default action (for SIGILL too). Any
// other signal is treated as DefaultSignalHandler treats it.
void CrashSignalHandler(int signal, siginfo_t* info, void* context);

// Installs CrashSignalHandler for SIGSEGV and then SIGILL (SA_SIGINFO, empty mask). The previous
// actions are not kept. Install after the log target has its path.
void InstallCrashHandlers();

// Logs "Signal received. Raising signal for default handling." and raises the signal again with
// its default action.
void DefaultSignalHandler(int signal);

}  // namespace posixsignalsafelib
