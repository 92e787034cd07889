// Why a clone of our own and not posix_spawn: posix_spawn also starts its child without copying the
// address space, but it cannot keep what callers and tests rely on. Its PATH search (posix_spawnp)
// no longer runs a file without "#!" through /bin/sh as execvp does, an exec failure comes back as a
// return value with the child gone (exit code 127 instead of the error number), and a refused run as
// another user or a umask cannot be expressed as a spawn step. A clone with CLONE_VM | CLONE_VFORK
// is what posix_spawn itself does inside, and lets the child run the very steps a forked child ran,
// execvpe included.
//
// The child runs on a stack of its own in the parent's memory, with the parent's thread-local data,
// while the calling thread waits for it to exec or exit; the other threads of the parent run on. So
// the child only makes system calls and async-signal-safe library calls over data prepared before
// the start: no allocation, no exception, no lock, no change to anything but its own descriptor table,
// signal dispositions, signal mask, umask (none of which clone shares without CLONE_FILES,
// CLONE_SIGHAND or CLONE_FS) and the failure record below. A signal handler of the parent must never
// run in the child: every signal is blocked across the start, and the child gives the signals that
// have a handler their default disposition (exec would do so anyway) before it sets its mask.
#include "posix/shared_memory_child.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <exception>
#include <string>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "posix/child_setup.h"
#include "text/format_text.h"
#include "text/number_text.h"

namespace posix {

namespace {

// The same range as ResetSignalHandlers.
const int kLastResetSignal = 31;

// Room for execvpe's path buffer and its argument array for /bin/sh (both on the stack), the dynamic
// linker resolving a first call, and the child's own frames.
const size_t kChildStackSlack = 64 * 1024 + 2 * PATH_MAX;

enum class EFailedStep {
  kNone,
  kAttachStdOut,
  kAttachStdErr,
  kAttachStdIn,
  kRunAsUser,
  kClearMask,
  kDefaultHandler,
  kExec
};

struct SChildFailure {
  EFailedStep step = EFailedStep::kNone;
  int error = 0;
  int signalNumber = 0;
};

// Shared by the parent and the child: the child reads the steps and writes only the failure.
struct SChildStart {
  const SSharedMemoryChildSteps* steps = nullptr;
  sigset_t parentMask;
  SChildFailure failure;
};

[[noreturn]] void FailInChild(SChildStart& start, EFailedStep step, int error, int exitCode,
                              int signalNumber = 0) {
  start.failure.step = step;
  start.failure.error = error;
  start.failure.signalNumber = signalNumber;
  _exit(exitCode);
}

// Closes the descriptor and keeps the caller's errno, as the pipe's own close does.
void CloseInChild(int fd) {
  if (fd != -1) close(fd);
}

// The child's side, in the order of a forked child's steps. Never returns.
int RunChild(void* argument) {
  SChildStart& start = *static_cast<SChildStart*>(argument);
  const SSharedMemoryChildSteps& steps = *start.steps;

  // Still with every signal blocked: no handler of the parent may run here.
  DefaultCaughtSignals();

  if (steps.closeOtherDescriptors) CloseOtherDescriptors(*steps.keptDescriptors);
  if (steps.redirectStdio) {
    if (dup2(steps.stdOutWrite, STDOUT_FILENO) == -1)
      FailInChild(start, EFailedStep::kAttachStdOut, errno, 1);
    if (dup2(steps.stdErrWrite, STDERR_FILENO) == -1)
      FailInChild(start, EFailedStep::kAttachStdErr, errno, 1);
    if (dup2(steps.stdInRead, STDIN_FILENO) == -1) FailInChild(start, EFailedStep::kAttachStdIn, errno, 1);
    CloseInChild(steps.stdOutWrite);
    CloseInChild(steps.stdOutRead);
    CloseInChild(steps.stdInWrite);
    CloseInChild(steps.stdInRead);
    CloseInChild(steps.stdErrWrite);
    CloseInChild(steps.stdErrRead);
  } else {
    CloseInChild(steps.stdOutRead);
    CloseInChild(steps.stdInWrite);
  }
  if (steps.runAsUser) FailInChild(start, EFailedStep::kRunAsUser, 0, 1);
  if (steps.umask) umask(*steps.umask);
  if (steps.resetSignals) {
    for (int number = 1; number <= kLastResetSignal; ++number) {
      if (number == SIGKILL || number == SIGSTOP) continue;
      if (signal(number, SIG_DFL) == SIG_ERR)
        FailInChild(start, EFailedStep::kDefaultHandler, errno, 1, number);
    }
    sigset_t empty;
    sigemptyset(&empty);
    if (sigprocmask(SIG_SETMASK, &empty, nullptr) == -1)
      FailInChild(start, EFailedStep::kClearMask, errno, 1);
  } else {
    sigprocmask(SIG_SETMASK, &start.parentMask, nullptr);
  }
  execvpe(steps.path, steps.argv, steps.envp);
  const int error = errno;
  FailInChild(start, EFailedStep::kExec, error, error);
}

// The child's stack: anonymous memory with an inaccessible lowest page, so that an overflow faults
// instead of writing over the parent's memory.
class CChildStack {
 public:
  explicit CChildStack(size_t usable) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    m_size = (usable + page - 1) / page * page + page;
    m_base = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (m_base == MAP_FAILED) throw errno_exc_t("Failed to fork child process.", errno);
    if (mprotect(m_base, page, PROT_NONE) == -1) {
      const int error = errno;
      munmap(m_base, m_size);
      throw errno_exc_t("Failed to fork child process.", error);
    }
  }
  ~CChildStack() { munmap(m_base, m_size); }
  CChildStack(const CChildStack&) = delete;
  CChildStack& operator=(const CChildStack&) = delete;

  // Stacks grow down: the child starts at the end.
  void* Top() const { return static_cast<char*>(m_base) + m_size; }

 private:
  void* m_base;
  size_t m_size;
};

// The text a failed step leaves on the child's standard error, as the forked child wrote it: the
// exec failure in its own line-less form, any other step as its exception's text and a line feed.
std::string FailureText(const SSharedMemoryChildSteps& steps, const SChildFailure& failure) {
  if (failure.step == EFailedStep::kExec) {
    return util::format_text("Failed to execute [%1] in child process (errno: %2): %3.", steps.path,
                             util::to_string(failure.error), errno_exc_t::GetErrorText(failure.error));
  }
  try {
    switch (failure.step) {
      case EFailedStep::kAttachStdOut:
        throw errno_exc_t("Failed to attach pipe to std out.", failure.error);
      case EFailedStep::kAttachStdErr:
        throw errno_exc_t("Failed to attach pipe to std err.", failure.error);
      case EFailedStep::kAttachStdIn:
        throw errno_exc_t("Failed to attach pipe to std in.", failure.error);
      case EFailedStep::kRunAsUser:
        throw exc::runtime_exc_t("Dropping privileges is not supported.");
      case EFailedStep::kClearMask:
      case EFailedStep::kDefaultHandler:
        try {
          if (failure.step == EFailedStep::kClearMask)
            throw errno_exc_t("Failed to clear sigprocmask.", failure.error);
          throw errno_exc_t("Failed to set default handler for signal: %1.",
                            util::to_string(failure.signalNumber), failure.error);
        } catch (const std::exception& e) {
          exc::rethrow_with_trace("Failed to clear signal handlers.", e);
        }
        break;
      case EFailedStep::kNone:
      case EFailedStep::kExec:
        break;
    }
  } catch (const std::exception& e) {
    return std::string(e.what()) + "\n";
  }
  return std::string();
}

void WriteAll(int fd, const std::string& text) {
  const char* position = text.data();
  size_t remaining = text.size();
  while (remaining > 0) {
    const ssize_t written = write(fd, position, remaining);
    if (written == -1 && errno == EINTR) continue;
    if (written <= 0) return;
    position += written;
    remaining -= static_cast<size_t>(written);
  }
}

}  // namespace

pid_t StartSharedMemoryChild(const SSharedMemoryChildSteps& steps) {
  size_t argumentCount = 0;
  while (steps.argv[argumentCount] != nullptr) ++argumentCount;
  CChildStack stack(kChildStackSlack + (argumentCount + 3) * sizeof(char*));

  SChildStart start;
  start.steps = &steps;
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &start.parentMask);
  const pid_t pid = clone(&RunChild, stack.Top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &start.parentMask, nullptr);
  if (pid == -1) throw errno_exc_t("Failed to fork child process.", error);

  if (start.failure.step != EFailedStep::kNone) {
    // The child has exited: its standard error was the pipe from the moment it was attached, the
    // parent's own before.
    const bool onPipe = steps.redirectStdio && start.failure.step != EFailedStep::kAttachStdOut &&
                        start.failure.step != EFailedStep::kAttachStdErr;
    WriteAll(onPipe ? steps.stdErrWrite : STDERR_FILENO, FailureText(steps, start.failure));
  }
  return pid;
}

}  // namespace posix
