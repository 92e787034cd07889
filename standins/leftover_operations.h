#pragma once

// The folders package operations leave in the records folder: a staging folder that a killed
// operation, or one whose undo could not do every step, left behind, and a finished one not yet
// deleted. Every pkgadd and pkgrm deals with them, with the package database locked, before it
// begins an operation of its own.

#include <sys/types.h>

#include <string>
#include <vector>

#include "processes.h"

namespace standin {

// The folder a package operation keeps, as its name tells: staging, or finished (complete or undone);
// its package instance; and, `owned`, the process that owns it, which is not named by a name of an
// earlier form.
struct OperationFolder {
  enum Kind { kStaging, kFinished };
  Kind kind = kStaging;
  std::string inst;
  bool owned = false;
  pid_t pid = 0;
  unsigned long long start = 0;
};
// The name of such a folder, without its directory.
std::string OperationFolderName(const OperationFolder& folder);
// False when `name` is not the name of such a folder (".stage-" or ".finished-" and more); a name of
// that form whose end names no process reads as not owned.
bool ReadOperationFolderName(const std::string& name, OperationFolder& folder);
// Whether the installed path `client` (without the system root) is, or lies in, a folder of the
// records folder named as an operation's folder: a package that delivered one would have the next
// operation undo or delete it as such.
bool NamesOperationFolder(const std::string& client);

// The order in which the folders of operations that were cut short are undone: the innermost
// first, since an operation that a package script started starts after the one that runs the
// script. By the owners' start times, the latest first; within one clock tick, the latest process
// id first in the order the kernel gives ids out, which wraps after `pidMax`; the folders that name
// no owner last, in the order given. Returns indexes into `folders`.
std::vector<size_t> InnermostFirst(const std::vector<OperationFolder>& folders, pid_t pidMax);

// Undoes what package operations that never finished left in the records folder, the innermost
// first (InnermostFirst): a staging folder is undone from its journal and then deleted, a finished
// one only deleted; postremove copies ".postremove-<pkginst>-<pid>" of earlier stand-ins are
// deleted. Left alone are the folders still worked in within `operation`, the operation this command
// works in (FileLock::Operation): those whose owner (the same id and start time) runs and is this
// command, one it was started under, or one started under `operation`. The owner of any other folder
// that still runs (on its way out, or started by a package script that has ended) is waited for
// first, up to LockWaitSeconds(); a folder that has gone by then, or has been renamed finished, is
// nothing to undo. Called with the database locked exclusively, before the operation makes a staging
// folder of its own. Throws Failure (status 1), naming the folder, which then stays whole, when one
// cannot be undone or deleted yet: its owner runs on, a step cannot be undone, or its journal cannot
// be read (a journal must be a regular file of kJournalLimitBytes at most, and may be missing only
// from a folder that holds no backups). A signal caught while it waits ends the command.
void UndoUnfinishedOperations(const ProcessName& operation);

}  // namespace standin
