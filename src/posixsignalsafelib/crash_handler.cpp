#include "posixsignalsafelib/crash_handler.h"

#include <sys/ucontext.h>

#include <cstdint>
#include <cstring>

#include "posixsignalsafelib/signal_log_target.h"
#include "posixsignalsafelib/signal_safe_log_writer.h"
#include "posixsignalsafelib/tracer_path.h"

namespace posixsignalsafelib {

namespace {

// The general registers of an interrupted context, in the platform's order; none when the
// platform's machine context has no general register array.
void GetGeneralRegisters(void* context, const greg_t** registers, int* count) {
#if defined(NGREG)
  *count = NGREG;
  *registers = context != nullptr ? static_cast<ucontext_t*>(context)->uc_mcontext.gregs : nullptr;
#else
  (void)context;
  *count = 0;
  *registers = nullptr;
#endif
}

void WriteRegisters(CSignalSafeLogWriter& writer, void* context) {
  const greg_t* registers = nullptr;
  int count = 0;
  GetGeneralRegisters(context, &registers, &count);
  for (int i = 0; i < count; ++i) {
    writer.Write(" reg[", kSignalLogError, true, false);
    writer.WriteDecimal(i, false);
    writer.Write("]  = 0x", kSignalLogError, false, false);
    // Without a context the lines keep their shape and read as zeros.
    writer.WriteRegisterValue(registers != nullptr ? static_cast<uint64_t>(registers[i]) : 0);
  }
}

}  // namespace

void CrashSignalHandler(int signal, siginfo_t* info, void* context) {
  if (signal != SIGSEGV && signal != SIGILL) {
    DefaultSignalHandler(signal);
    return;
  }
  CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
  writer.WriteCrashInfo(info);
  WriteRegisters(writer, context);
  writer.WriteBacktrace(signal);
  ::signal(SIGSEGV, SIG_DFL);
  raise(SIGSEGV);
  // Reached when SIGSEGV is held back until this handler returns.
  writer.Close();
}

void InstallCrashHandlers() {
  PrepareTracerPath();
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_sigaction = CrashSignalHandler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGILL, &action, nullptr);
}

void DefaultSignalHandler(int signal) {
  CSignalSafeLogWriter writer(GetLogFilePath(), GetFollowSymlinks(), signal);
  writer.Write("Signal received. Raising signal for default handling.", kSignalLogError, true, true);
  ::signal(signal, SIG_DFL);
  raise(signal);
  writer.Close();
}

}  // namespace posixsignalsafelib
