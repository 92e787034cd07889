#pragma once

#include <vector>

// What a forked child does to itself before it executes its program.
namespace posix {

// Empties the signal mask and gives every signal from 1 to 31 except SIGKILL and SIGSTOP its default
// disposition, so that a child does not inherit signals its parent ignores. Raises posix::errno_exc_t
// with the trace entry "Failed to clear signal handlers.".
void ResetSignalHandlers();

// Gives every signal that has a handler its default disposition; ignored signals stay ignored, as
// exec would leave them. Async-signal-safe: a child that shares its parent's memory calls it. Run
// while every signal is held back, so that no handler of the parent runs in the child.
void DefaultCaughtSignals();

// Closes every descriptor from 3 to 1023 that is not in `keep`; results are ignored. Descriptors 0 to
// 2 and 1024 and above are never touched.
void CloseOtherDescriptors(const std::vector<int>& keep);

}  // namespace posix
