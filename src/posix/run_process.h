#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "posix/child_process_params.h"

// Single calls that run a program to its end and hand back what it wrote. Lines go to the default log
// section. Each call blocks its thread until the child has ended and keeps no state, so several
// threads may run commands at once.
namespace posix {

// Runs `path` with `args`, its standard input closed at once, and collects both output streams with
// their trailing line feeds removed (the out texts are replaced once the child has ended, also when
// its exit code then raises).
// timeoutMs < 1 waits without limit; otherwise the child is polled every 100 ms and, when the time
// runs out, terminated. A non-zero exit code raises exc::runtime_exc_t carrying that code: its message
// is the standard error when there is any, else "Child process has failed. Exit code: [N].".
// Under the parameters' output bound, a stream whose text is longer is read to its end, comes back
// empty, and raises exc::runtime_exc_t "The standard output (or error) of command [path args] is
// longer than [N] bytes.", ahead of the exit code.
void RunProcess(const std::string& path, const std::vector<std::string>& args, std::string& stdErr,
                std::string& stdOut, int32_t timeoutMs, const std::optional<int32_t>& umask, bool logCommand,
                bool resetSignals);

// The same with parameters the caller prepared (for example with environment overrides); the
// arguments for the failure text are `params.args`.
void RunProcess(const std::string& path, const SChildProcessParams& params, std::string& stdErr,
                std::string& stdOut, int32_t timeoutMs);

// RunProcess inside the trace "Running [path]"; logs the standard output as info. Standard error
// raises with `throwOnStdErr`, else it is logged as a warning. Returns the standard output.
std::string RunProcessLogged(const std::string& path, const std::vector<std::string>& args,
                             bool throwOnStdErr, int32_t timeoutMs, const std::optional<int32_t>& umask,
                             bool logCommand, bool resetSignals);
// The same with parameters the caller prepared (for example with an output bound).
std::string RunProcessLogged(const std::string& path, const SChildProcessParams& params, bool throwOnStdErr,
                             int32_t timeoutMs);

// The standard output of a shell command line (popen); its exit status plays no part.
std::string GetCommandOutput(const std::string& command);

// Logs what lsof reports for the path; an empty path does nothing. Never raises: a failure is a
// warning line.
void LogOpenFilesOfPath(const std::string& path);

}  // namespace posix
