#include "interruption.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "failure.h"

namespace standin {

namespace {

const int kCaught[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};
const size_t kCaughtCount = sizeof kCaught / sizeof kCaught[0];

volatile sig_atomic_t pendingSignal = 0;
// The program RunProgram runs, 0 when none.
volatile sig_atomic_t runningChild = 0;

bool catching = false;
struct sigaction earlier[kCaughtCount];

void OnInterrupt(int number) {
  int savedErrno = errno;
  if (pendingSignal == 0) pendingSignal = number;
  pid_t child = runningChild;
  // The program writes to the same broken pipe and meets it there itself.
  if (child > 0 && number != SIGPIPE) kill(child, number);
  errno = savedErrno;
}

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kCaught) sigaddset(&set, number);
  return set;
}

// Whether standard output or standard error is a pipe (or socket) that nobody reads any more. Looked
// at directly: with SIGPIPE ignored a write would only fail with EPIPE, and the command may have
// nothing to write before its next step.
bool OutputBroken() {
  pollfd streams[2] = {{STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(streams, 2, 0) <= 0) return false;
  for (const pollfd& stream : streams)
    if ((stream.revents & POLLERR) != 0) return true;
  return false;
}

// Whether `number` was ignored when the catcher started (or is now, without a catcher).
bool Ignored(int number) {
  for (size_t i = 0; i < kCaughtCount; ++i)
    if (catching && kCaught[i] == number) return earlier[i].sa_handler == SIG_IGN;
  struct sigaction current;
  return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
  if (catching) throw Failure(1, "signals are already caught");
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_mask = InterruptSet();
  // Restarted calls keep the standard streams and the waits for children as they are.
  action.sa_flags = SA_RESTART;
  pendingSignal = 0;
  for (size_t i = 0; i < kCaughtCount; ++i) {
    sigaction(kCaught[i], nullptr, &earlier[i]);
    // A signal the caller chose to ignore stays ignored, as it would without the catcher.
    if (earlier[i].sa_handler != SIG_IGN) sigaction(kCaught[i], &action, nullptr);
  }
  catching = true;
}

InterruptCatcher::~InterruptCatcher() {
  for (size_t i = 0; i < kCaughtCount; ++i) sigaction(kCaught[i], &earlier[i], nullptr);
  catching = false;
}

int PendingInterrupt() {
  if (pendingSignal == 0 && catching) {
    // Held back, so that a signal caught meanwhile is not overwritten.
    sigset_t previous = BlockInterrupts();
    if (pendingSignal == 0 && OutputBroken()) pendingSignal = SIGPIPE;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
  }
  return pendingSignal;
}

void StopIfInterrupted() {
  if (PendingInterrupt() != 0) throw Failure(1, "interrupted");
}

Failure Interrupted(int number, bool undone) {
  return Failure(1, std::string("interrupted by a signal (") + strsignal(number) + "); " +
                        (undone ? "its changes were undone" : "not all of its changes could be undone"));
}

void EndBySignal(int number) {
  std::cout.flush();
  std::cerr.flush();
  // A broken pipe found while SIGPIPE is ignored ends the command with the status alone.
  if (!Ignored(number)) {
    signal(number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(number);
  }
  _exit(128 + number);
}

sigset_t BlockInterrupts() {
  sigset_t set = InterruptSet(), previous;
  sigprocmask(SIG_BLOCK, &set, &previous);
  return previous;
}

void PassInterruptsTo(pid_t child) { runningChild = child; }

void RestoreInterruptActionsInChild() {
  if (!catching) return;
  for (size_t i = 0; i < kCaughtCount; ++i) sigaction(kCaught[i], &earlier[i], nullptr);
}

}  // namespace standin
