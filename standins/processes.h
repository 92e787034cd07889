#pragma once

// Processes as /proc tells of them: whether one runs, when it started, and whom it was started under.

#include <sys/types.h>

namespace standin {

// The functions below read /proc/<pid>/stat. A process that is not there has ended. One whose stat
// this process may not read (EACCES, EPERM: /proc mounted hidepid=1 hides the processes of other
// users) may run on: it is waited for as one that runs, but it never proves that it is the process a
// name gives, nor that a process lies within another. Under hidepid=2 such a process does not show at
// all: one that a signal may not be sent to (kill EPERM) counts as hidden in the same way. Any other
// failure to read a stat throws Failure (status 1).
// Whether `pid` is this process or one of the processes it was started under. A parent this process
// may not read ends the chain: false, unless `pid` came before it.
bool IsSelfOrAncestor(pid_t pid);
// When process `pid` started, in clock ticks after boot, or 0 when it is not running. With the id
// it names one process, where the id alone also names any later process that is given it. Throws for
// a process it may not read, which has no start to tell: the commands ask only for their own (always
// readable), and know another's from the name it gave itself (the lock file, a folder's name).
unsigned long long StartTimeOf(pid_t pid);
// Whether the process that started at `start` (as StartTimeOf tells) with the id `pid` may still run:
// one that has ended but is not reaped yet does not; one this process may not read does, since it
// cannot be told from one that runs. Whatever waits for it is bounded (LockWaitSeconds).
bool IsRunning(pid_t pid, unsigned long long start);
// The same, where only a process that /proc shows running with that start counts: one this process
// may not read does not.
bool IsSeenRunning(pid_t pid, unsigned long long start);
// The package database and the service list name their holders by their ids as /proc gives them: a
// process whose /proc is not that of its own pid namespace (`unshare -pf` without a /proc of its
// own) would name another process. Throws Failure (status 1) when /proc/self does not name this
// process.
void EnsureProcNamesThisProcess();

// One process, by its id and its start time (StartTimeOf); a pid of 0 names none.
struct ProcessName {
  pid_t pid = 0;
  unsigned long long start = 0;
};
// Whether `ancestor` runs, as IsSeenRunning tells, and is process `pid` or one of the processes `pid`
// was started under. A chain of parents that cannot be read up to `ancestor` does not prove it: a
// command that cannot see its way to the holder of a lock waits for the lock.
bool IsWithin(pid_t pid, const ProcessName& ancestor);

}  // namespace standin
