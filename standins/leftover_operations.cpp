#include "leftover_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include "descriptor.h"
#include "failure.h"
#include "file_lock.h"
#include "files.h"
#include "installed_packages.h"
#include "interruption.h"
#include "journal_format.h"
#include "journal_undo.h"
#include "operations_at.h"
#include "paths.h"
#include "processes.h"
#include "text.h"

namespace standin {

namespace {

enum class JournalFile { kRead, kMissing, kFolderGone };

// Opens the journal of the staging folder `stage` (a directory, not a link) without following a link
// and without waiting on a FIFO, and reads it whole. Throws Failure with the reason when the folder is
// not a directory or cannot be opened, or the journal is anything but a regular file of
// kJournalLimitBytes at most (told by its size before any of it is read), or cannot be read.
JournalFile ReadJournalFile(const OperationFolderPlace& stage, std::string& text) {
  const std::string journal = stage.shown + "/journal";
  Descriptor folder(openat(stage.records, stage.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!folder.valid()) {
    const int error = errno;
    if (error == ENOENT) return JournalFile::kFolderGone;
    if (ExamineAt(stage.records, stage.name, info, stage.shown) && !S_ISDIR(info.st_mode))
      throw Failure(1, std::string("it is ") + FileKind(info.st_mode) + ", not a directory");
    throw Failure(1, "cannot open it: " + ErrnoText(error));
  }
  Descriptor fd(openat(folder.get(), "journal", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (error == ENOENT) return JournalFile::kMissing;
    if (ExamineAt(folder.get(), "journal", info, journal) && !S_ISREG(info.st_mode))
      throw Failure(1, journal + " is " + FileKind(info.st_mode) + ", not a regular file");
    throw Failure(1, "cannot open " + journal + ": " + ErrnoText(error));
  }
  if (fstat(fd.get(), &info) != 0) throw Failure(1, "cannot examine " + journal + ": " + ErrnoText());
  if (!S_ISREG(info.st_mode))
    throw Failure(1, journal + " is " + FileKind(info.st_mode) + ", not a regular file");
  const std::string tooLarge = journal + " is larger than the " + std::to_string(kJournalLimitBytes) +
                               " bytes a package operation writes";
  if (static_cast<unsigned long long>(info.st_size) > kJournalLimitBytes) throw Failure(1, tooLarge);
  const int error = ReadWhole(fd.get(), text, kJournalLimitBytes);
  // EFBIG: grown since it was examined.
  if (error == EFBIG) throw Failure(1, tooLarge);
  if (error != 0) throw Failure(1, "cannot read " + journal + ": " + ErrnoText(error));
  return JournalFile::kRead;
}

// Whether a staging folder holds what an operation moved aside: a backup, or the earlier record.
// What it holds must be what the operation put there: a link standing for the backup folder or the
// record is refused.
bool HoldsBackups(const OperationFolderPlace& stage) {
  Descriptor folder;
  if (!OpenAt(stage.records, stage.name, O_PATH | O_DIRECTORY, folder, stage.shown)) return false;
  bool holds = false;
  for (const std::string name : {"backup", "previous"}) {
    const std::string path = stage.shown + "/" + name;
    struct stat info;
    if (!ExamineAt(folder.get(), name, info, path)) continue;
    if (!S_ISDIR(info.st_mode))
      throw Failure(1, path + " is " + FileKind(info.st_mode) + ", not a directory");
    if (name == "previous") {
      holds = true;
      continue;
    }
    Descriptor backups;
    if (OpenAt(folder.get(), name, O_PATH | O_DIRECTORY, backups, path))
      holds = holds || !ListDirectoryAt(backups.get(), path).empty();
  }
  return holds;
}

// Waits until the process that owns `folder`, as the folder's name tells, no longer runs: an
// operation that has let go of the package database may still be on its way out, and one started
// by a package script that has ended runs outside any operation. Throws Failure with `failing` and
// the reason when it still runs after LockWaitSeconds(); a signal caught meanwhile ends the command.
void AwaitOwner(const std::string& folder, const std::string& failing) {
  OperationFolder owner;
  if (!ReadOperationFolderName(BaseName(folder), owner) || !owner.owned || !IsRunning(owner.pid, owner.start))
    return;
  const long waitSeconds = LockWaitSeconds();
  const std::string whose = "process " + std::to_string(owner.pid) + ", which owns it, ";
  switch (WaitFor(waitSeconds, [&owner] { return !IsRunning(owner.pid, owner.start); })) {
    case WaitEnd::kReady:
      return;
    case WaitEnd::kInterrupted: {
      const int number = PendingInterrupt();
      std::cerr << program_invocation_short_name << ": ERROR: " << failing << "interrupted by a signal ("
                << strsignal(number) << ") while waiting for " << whose << "to end\n";
      EndBySignal(number);
    }
    case WaitEnd::kTimedOut:
      break;
  }
  throw Failure(1, failing + whose + "still runs outside the operation that holds the package database; " +
                       "gave up after waiting " + std::to_string(waitSeconds) + " seconds");
}

// Deletes the finished folder `folder`, whose owner has ended.
void RemoveEnded(const OperationFolderPlace& folder) {
  std::string reason;
  if (!RemoveTreeAt(folder.records, folder.name, folder.shown, reason))
    throw Failure(1, CannotRemoveFinished(folder.shown, reason));
}

// Undoes the operation that left the staging folder `stage` and then deletes the folder, as
// UndoUnfinishedOperations tells.
void UndoLeftover(const OperationFolderPlace& stage) {
  const std::string unfinished = "cannot undo the unfinished package operation kept in " + stage.shown + ": ";
  AwaitOwner(stage.shown, unfinished);
  std::string text;
  JournalFile journal;
  bool holds = false;
  try {
    journal = ReadJournalFile(stage, text);
    // Gone, undone whole or completed by its owner while it was waited for: nothing is left to undo.
    if (journal == JournalFile::kFolderGone) return;
    holds = HoldsBackups(stage);
  } catch (const Failure& failure) {
    throw Failure(1, unfinished + failure.what());
  }
  if (journal == JournalFile::kMissing && holds)
    throw Failure(1, unfinished + stage.shown + "/journal is missing, and the folder holds backups");
  std::vector<JournalEntry> entries;
  try {
    entries = ParseJournal(text);
  } catch (const Failure& failure) {
    throw Failure(1, unfinished + stage.shown + "/journal: " + failure.what());
  }
  if (const size_t kept = UndoEntries(entries, stage))
    throw Failure(1, unfinished + std::to_string(kept) + (kept == 1 ? " step" : " steps") +
                         " cannot be undone yet; the folder stays until they can");
  OperationFolderPlace finished;
  std::string reason;
  if (!MarkUndone(stage, finished, reason)) throw Failure(1, unfinished + reason);
  RemoveEnded(finished);
}

// Deletes the finished folder `folder`, its owner waited for as UndoLeftover waits.
void RemoveFinished(const OperationFolderPlace& folder) {
  AwaitOwner(folder.shown, CannotRemoveFinished(folder.shown, ""));
  RemoveEnded(folder);
}

// The largest process id the kernel gives out, after which ids begin again from the bottom.
pid_t PidMax() {
  std::string text;
  if (ReadFile("/proc/sys/kernel/pid_max", text) && IsDecimal(Trim(text), 9))
    return static_cast<pid_t>(std::stol(Trim(text)));
  return 4194304;  // the most Linux allows
}

}  // namespace

std::string OperationFolderName(const OperationFolder& folder) {
  return std::string(folder.kind == OperationFolder::kStaging ? ".stage-" : ".finished-") + folder.inst +
         "-" + std::to_string(folder.pid) + "-" + std::to_string(folder.start);
}

bool ReadOperationFolderName(const std::string& name, OperationFolder& folder) {
  folder = OperationFolder();
  for (const auto& prefix : {std::make_pair(".stage-", OperationFolder::kStaging),
                             std::make_pair(".finished-", OperationFolder::kFinished)}) {
    if (!StartsWith(name, prefix.first) || name.size() == std::strlen(prefix.first)) continue;
    folder.kind = prefix.second;
    const std::string rest = name.substr(std::strlen(prefix.first));
    // "<pkginst>-<pid>-<start>": a package instance may hold '-' and digits itself.
    const size_t beforeStart = rest.rfind('-');
    const size_t beforePid = beforeStart == std::string::npos || beforeStart == 0
                                 ? std::string::npos
                                 : rest.rfind('-', beforeStart - 1);
    if (beforePid == std::string::npos) return true;
    const std::string inst = rest.substr(0, beforePid);
    const std::string pid = rest.substr(beforePid + 1, beforeStart - beforePid - 1);
    const std::string start = rest.substr(beforeStart + 1);
    // Written without leading zeros, so that a name reads back to itself.
    if (!IsValidPkgInst(inst) || !IsDecimal(pid, 9) || !IsDecimal(start, 19) || pid[0] == '0' ||
        start[0] == '0')
      return true;
    folder.inst = inst;
    folder.owned = true;
    folder.pid = static_cast<pid_t>(std::stol(pid));
    folder.start = std::stoull(start);
    return true;
  }
  return false;
}

bool NamesOperationFolder(const std::string& client) {
  const std::string records = std::string(kPackageRecords) + "/";
  if (!StartsWith(client, records)) return false;
  const std::string rest = client.substr(records.size());
  OperationFolder folder;
  return ReadOperationFolderName(rest.substr(0, rest.find('/')), folder);
}

std::vector<size_t> InnermostFirst(const std::vector<OperationFolder>& folders, pid_t pidMax) {
  std::vector<size_t> owned, unowned;
  for (size_t i = 0; i < folders.size(); ++i) (folders[i].owned ? owned : unowned).push_back(i);
  // Latest start first; within a start, ascending ids for now.
  std::stable_sort(owned.begin(), owned.end(), [&folders](size_t a, size_t b) {
    if (folders[a].start != folders[b].start) return folders[a].start > folders[b].start;
    return folders[a].pid < folders[b].pid;
  });
  std::vector<size_t> order;
  for (size_t first = 0, end; first < owned.size(); first = end) {
    for (end = first + 1; end < owned.size() && folders[owned[end]].start == folders[owned[first]].start;)
      ++end;
    // The ids given out within one tick lie close together on the circle of ids, the earliest right
    // after the widest gap (which is the one across the wrap unless the ids wrapped).
    size_t earliest = first;
    long long widest = -1;
    for (size_t i = first; i < end; ++i) {
      const long long here = folders[owned[i]].pid;
      const long long before = i == first ? static_cast<long long>(folders[owned[end - 1]].pid) - pidMax
                                          : static_cast<long long>(folders[owned[i - 1]].pid);
      if (here - before > widest) {
        widest = here - before;
        earliest = i;
      }
    }
    for (size_t n = end - first; n-- > 0;)
      order.push_back(owned[first + (earliest - first + n) % (end - first)]);
  }
  order.insert(order.end(), unowned.begin(), unowned.end());
  return order;
}

void UndoUnfinishedOperations(const ProcessName& operation) {
  Descriptor records;
  if (!OpenPackageRecords(records)) return;
  struct Leftover {
    OperationFolderPlace place;
    OperationFolder folder;
  };
  std::vector<Leftover> staging;
  std::vector<OperationFolderPlace> finished;
  for (const std::string& name : ListDirectoryAt(records.get(), PackageRecordsDir())) {
    const OperationFolderPlace place{records.get(), name, PackageRecordsDir() + "/" + name};
    OperationFolder folder;
    if (StartsWith(name, ".postremove-")) {
      // Earlier stand-ins kept a removed package's postremove here, named by the process id alone.
      const std::string owner = name.substr(name.rfind('-') + 1);
      if (IsDecimal(owner, 9) && !IsSelfOrAncestor(static_cast<pid_t>(std::stol(owner))))
        finished.push_back(place);
      continue;
    }
    if (!ReadOperationFolderName(name, folder)) continue;
    // Still worked in: by this command, by the command whose package script started it, or by
    // another command that such a script started beside it, within the same operation. An owner
    // that runs outside the operation (one on its way out after it let go of the database) is
    // waited for before its folder is undone or deleted, and so is one that /proc does not show this
    // command: it cannot be proven to be the owner, nor to lie within the operation.
    if (folder.owned && IsSeenRunning(folder.pid, folder.start) &&
        (IsSelfOrAncestor(folder.pid) || IsWithin(folder.pid, operation)))
      continue;
    if (folder.kind == OperationFolder::kFinished)
      finished.push_back(place);
    else
      staging.push_back({place, folder});
  }
  for (const auto& place : finished) RemoveFinished(place);
  // In a steady order whatever the directory's: the order of the folders that name no owner.
  std::sort(staging.begin(), staging.end(),
            [](const Leftover& a, const Leftover& b) { return a.place.name < b.place.name; });
  std::vector<OperationFolder> folders;
  for (const auto& leftover : staging) folders.push_back(leftover.folder);
  // The order of ids matters only between folders whose owners started within one tick.
  const pid_t pidMax = staging.size() > 1 ? PidMax() : 4194304;
  for (const size_t index : InnermostFirst(folders, pidMax)) UndoLeftover(staging[index].place);
}

}  // namespace standin
