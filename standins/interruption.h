#pragma once

// The signals that end a command from outside, caught while the command may have to undo what it
// changed, and passed on to the program it runs so that a package script ends with it. A broken
// output pipe is such an end too: whoever ran the command no longer reads what it says, and a write
// to the pipe would otherwise end it by SIGPIPE halfway.

#include <signal.h>
#include <sys/types.h>

#include "failure.h"

namespace standin {

// While an object of this class lives, SIGHUP, SIGINT, SIGQUIT and SIGTERM no longer end the
// command at once: the first one is recorded and passed on to the program that RunProgram runs,
// so that the command can undo its changes and then end by that signal (EndBySignal). A broken
// output pipe (standard output or error) is recorded as SIGPIPE, whether it shows as that signal or
// is found by PendingInterrupt; it is not passed on. One object at a time.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;
};

// The signal recorded by the InterruptCatcher, or 0; a broken output pipe is recorded here when
// no signal told of it.
int PendingInterrupt();
// Called between the steps that can still be undone: raises a failure when an interruption is
// pending, which Interrupted replaces once the changes have been undone, or `undone` is false when
// some could not be.
void StopIfInterrupted();
Failure Interrupted(int number, bool undone);
// Ends the process by `number` with its default action; a signal the command was started with
// ignored stays ignored, and the exit status is then 128 + `number`.
[[noreturn]] void EndBySignal(int number);

// RunProgram's part: the caught signals stay blocked (BlockInterrupts returns the mask before)
// from before fork until the parent has named its child, to which they are then passed on, and
// the child has given them back the action they had before the InterruptCatcher.
sigset_t BlockInterrupts();
void PassInterruptsTo(pid_t child);  // 0: to nobody
void RestoreInterruptActionsInChild();

}  // namespace standin
