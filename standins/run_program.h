#pragma once

// The programs a command runs: package scripts and the tracer pstack starts.

#include <string>
#include <vector>

namespace standin {

// The arguments of a command or a program, or its environment.
using Args = std::vector<std::string>;

// Runs `argv` (argv[0] a full path) with exactly `environment`, standard output and error shared
// with this process, and `input` on standard input (or /dev/null when null). Returns the exit
// status, or 128 + the signal number. While an InterruptCatcher lives, a signal it catches is
// passed on to the program. With a time limit, a program still running after that many seconds
// is killed (SIGKILL) and `timedOut` set.
int RunProgram(const Args& argv, const Args& environment, const std::string* input,
               unsigned timeLimitSeconds = 0, bool* timedOut = nullptr);

}  // namespace standin
