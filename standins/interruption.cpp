// The signals that end a command from outside, caught while the command may have to undo what it
// changed, and passed on to the program it runs so that a package script ends with it.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "standin.h"

namespace standin {

namespace {

const int kInterrupts[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

volatile sig_atomic_t pendingSignal = 0;
// The program RunProgram runs, 0 when none.
volatile sig_atomic_t runningChild = 0;

bool catching = false;
struct sigaction earlier[sizeof kInterrupts / sizeof kInterrupts[0]];

void OnInterrupt(int number) {
  int savedErrno = errno;
  if (pendingSignal == 0) pendingSignal = number;
  pid_t child = runningChild;
  if (child > 0) kill(child, number);
  errno = savedErrno;
}

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kInterrupts) sigaddset(&set, number);
  return set;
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
  for (size_t i = 0; i < sizeof kInterrupts / sizeof kInterrupts[0]; ++i) {
    sigaction(kInterrupts[i], nullptr, &earlier[i]);
    // A signal the caller chose to ignore stays ignored, as it would without the catcher.
    if (earlier[i].sa_handler != SIG_IGN) sigaction(kInterrupts[i], &action, nullptr);
  }
  catching = true;
}

InterruptCatcher::~InterruptCatcher() {
  for (size_t i = 0; i < sizeof kInterrupts / sizeof kInterrupts[0]; ++i)
    sigaction(kInterrupts[i], &earlier[i], nullptr);
  catching = false;
}

int PendingInterrupt() { return pendingSignal; }

void EndBySignal(int number) {
  std::cout.flush();
  std::cerr.flush();
  signal(number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(number);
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
  for (size_t i = 0; i < sizeof kInterrupts / sizeof kInterrupts[0]; ++i)
    sigaction(kInterrupts[i], &earlier[i], nullptr);
}

}  // namespace standin
