#pragma once

// Locks on the state files of the root: one package operation (or one change of the service list) at
// a time, readers beside each other.

#include <functional>
#include <string>

#include "processes.h"

namespace standin {

// A lock on a state file of the root (flock on `lockFile`, a path of the installed system such as
// "/var/sadm/install/.lockfile", created when missing), held until the object goes. Waiting is bounded by
// "wait=<seconds>" in <root>/etc/standins/locks.conf (60 when the file or the key is missing); then the
// command fails with status 1, naming `guarded`. An exclusive holder writes its process id and start time
// into the lock file (and clears them when it ends), so that the tools its package scripts run (its
// descendants) work inside its operation instead of waiting for it to end. Anything but a regular file at
// `path` fails the command.
class FileLock {
 public:
  enum Mode { kShared, kExclusive };
  FileLock(const std::string& lockFile, Mode mode, const std::string& guarded);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // The process whose operation this command works in while it holds the lock exclusively: itself,
  // or the holder whose package script started it.
  const ProcessName& Operation() const { return operation_; }

 private:
  int fd_ = -1;
  bool holdsExclusive_ = false;
  ProcessName operation_;
};
// How long a command waits for a lock, or for anything else another operation holds ("wait=" in
// <root>/etc/standins/locks.conf, 60 seconds without it).
long LockWaitSeconds();
// How a wait for what another operation holds ended.
enum class WaitEnd { kReady, kTimedOut, kInterrupted };
// Asks `ready` until it answers true, `seconds` have passed, or a signal caught by the InterruptCatcher
// is pending (PendingInterrupt), pausing 1 ms at first and then twice as long each time, up to 20 ms.
WaitEnd WaitFor(long seconds, const std::function<bool()>& ready);

}  // namespace standin
