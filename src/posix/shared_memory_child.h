#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

// Starting a child without copying the parent's address space.
namespace posix {

// Everything the child does between its start and exec, prepared by the parent: the child may not
// allocate, so every text and array is built before it starts and outlives the start.
struct SSharedMemoryChildSteps {
  const char* path = nullptr;
  char** argv = nullptr;
  // The complete environment of the program; the program's PATH lookup reads the parent's PATH, so a
  // caller that changes PATH must not start the child this way.
  char** envp = nullptr;
  // Closes descriptors 3 to 1023 except these.
  bool closeOtherDescriptors = false;
  const std::vector<int>* keptDescriptors = nullptr;
  // Both ends of the three pipes, as the parent holds them.
  int stdInRead = -1;
  int stdInWrite = -1;
  int stdOutRead = -1;
  int stdOutWrite = -1;
  int stdErrRead = -1;
  int stdErrWrite = -1;
  // Puts the pipes on descriptors 0 to 2 and closes all six ends; otherwise only the parent's ends of
  // the standard input and output pipes are closed.
  bool redirectStdio = true;
  bool runAsUser = false;
  std::optional<mode_t> umask;
  bool resetSignals = true;
};

// Starts the child in a clone of the calling thread that shares the parent's memory and runs until it
// executes its program or exits (the calling thread waits meanwhile): what fork would copy is never
// copied. The child sees what a forked child running the same steps would see. A step that fails
// makes the child exit with the exec error number (or 1 for any other step), and its failure text
// is then written to the child's standard error by the parent, which can format it. Raises
// posix::errno_exc_t "Failed to fork child process." when no child could be made.
pid_t StartSharedMemoryChild(const SSharedMemoryChildSteps& steps);

}  // namespace posix
