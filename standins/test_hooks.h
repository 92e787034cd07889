#pragma once

// Moments at which the tests have pkgadd or pkgrm killed or stopped, chosen in the root's
// etc/standins/faults.conf (optional), which the command reads once as it starts (LoadTestHooks):
//   kill-at-journal-step=<n>     SIGKILL at the n-th step of the journal: before an entry, after it,
//                                after its change, and after the journal's end, counted from 1
//   kill-before-finishing=1      SIGKILL once an undo has put everything back, just before its folder
//                                is renamed finished
//   stop-before-exit=1           SIGSTOP once the command has let go of the package database, just
//                                before it exits: an operation that ends where the next one can begin
//   stop-before-changing=<path>  SIGSTOP each time the mode or owner of <path>, a path of the installed
//                                system, is about to change, the file already open and examined: the
//                                test puts something else at the path and lets the command go on
// A command that has not loaded them has none.

namespace standin {

// Reads etc/standins/faults.conf. Throws Failure (status 1) when it cannot be read or a value is not
// one of those above.
void LoadTestHooks();
// The step of the journal to be killed at, counted from 1; 0: none.
long KillAtJournalStep();
// Kills the command now when kill-before-finishing=1.
void KillBeforeFinishingForTests();
// Stops the command now when stop-before-exit=1.
void StopBeforeExitForTests();

}  // namespace standin
