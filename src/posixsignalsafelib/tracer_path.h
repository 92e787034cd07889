#pragma once

namespace posixsignalsafelib {

// The program that prints the stack trace of a crashing process: "/bin/pstack" under the system
// root. The path is built outside signal context (during static initialisation, and again by
// InstallCrashHandlers should that not have run yet), since building it allocates; a handler only
// reads the prepared text, which is empty before then.
const char* GetTracerPath();
void PrepareTracerPath();

// Test seam: when non-null, the stack trace runs this program instead. Set it before the handlers
// are installed; the product never sets it.
void SetTracerPathOverride(const char* path);

// How long a crash report waits for the tracer before it kills it: 30000 milliseconds.
int GetTracerTimeLimit();
// Test seam: a positive value replaces the time limit; 0 puts the default back.
void SetTracerTimeLimitOverride(int milliseconds);

}  // namespace posixsignalsafelib
