#include "journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <thread>
#include <utility>

#include "package.h"
#include "standin.h"

namespace standin {

namespace {

const char kJournal[] = "/journal";
const char kRecordsDir[] = "/var/sadm/pkg/";

std::string ErrnoText() { return std::strerror(errno); }

std::string Escape(const std::string& path) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (c == '%' || c <= ' ' || c == 0x7F) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A path of the journal: plain, absolute, never "/" itself, and so always below the system root.
bool IsJournalPath(const std::string& path) {
  return path.size() > 1 && path[0] == '/' && path.find('\0') == std::string::npos &&
         NormalizePath(path) == path && !HasDotDot(path);
}

bool IsBackupName(const std::string& backup) {
  return StartsWith(backup, "backup/") && IsDecimal(backup.substr(std::strlen("backup/")), 9);
}

bool IsRecordPath(const std::string& path) {
  return StartsWith(path, kRecordsDir) && IsValidPkgInst(path.substr(std::strlen(kRecordsDir)));
}

// Decodes a path field; false when it is not a journal's path.
bool ReadPath(const std::string& field, std::string& path) {
  path.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      path += field[i];
      continue;
    }
    const int high = i + 2 < field.size() ? HexDigit(field[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(field[i + 2]) : -1;
    if (low < 0) return false;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return IsJournalPath(path);
}

bool ReadNumber(const std::string& field, size_t maxDigits, unsigned long long most,
                unsigned long long& value) {
  if (!IsDecimal(field, maxDigits)) return false;
  value = std::stoull(field);
  return value <= most;
}

bool ReadOctalMode(const std::string& field, mode_t& mode) {
  if (field.empty() || field.size() > 4 || field.find_first_not_of("01234567") != std::string::npos)
    return false;
  mode = static_cast<mode_t>(std::stoul(field, nullptr, 8));
  return true;
}

JournalEntry ReadEntry(const std::vector<std::string>& fields) {
  const auto bad = [](const std::string& what) { return Failure(1, what); };
  JournalEntry entry;
  const std::string& kind = fields[0];
  const size_t count = kind == "create"                     ? 2
                       : kind == "save" || kind == "record" ? 3
                       : kind == "rmdir"                    ? 5
                                                            : 0;
  if (count == 0) throw bad("unknown change \"" + kind.substr(0, 64) + "\"");
  if (fields.size() != count)
    throw bad("a " + kind + " entry takes " + std::to_string(count) + " fields, not " +
              std::to_string(fields.size()));
  if (!ReadPath(fields[1], entry.path)) throw bad("bad path \"" + fields[1].substr(0, 256) + "\"");
  if (kind == "create") {
    entry.kind = JournalEntry::kCreate;
  } else if (kind == "save") {
    entry.kind = JournalEntry::kSave;
    entry.backup = fields[2];
    if (!IsBackupName(entry.backup)) throw bad("bad backup \"" + entry.backup.substr(0, 64) + "\"");
  } else if (kind == "rmdir") {
    entry.kind = JournalEntry::kRemoveDirectory;
    unsigned long long uid = 0, gid = 0;
    if (!ReadOctalMode(fields[2], entry.mode) || !ReadNumber(fields[3], 10, 0xFFFFFFFFu, uid) ||
        !ReadNumber(fields[4], 10, 0xFFFFFFFFu, gid))
      throw bad("bad mode or owner of " + fields[1].substr(0, 256));
    entry.uid = static_cast<uid_t>(uid);
    entry.gid = static_cast<gid_t>(gid);
  } else {
    entry.kind = JournalEntry::kRecord;
    if (!IsRecordPath(entry.path)) throw bad("\"" + fields[1].substr(0, 256) + "\" is not a package record");
    if (fields[2] != "0" && fields[2] != "1")
      throw bad("bad record state \"" + fields[2].substr(0, 64) + "\"");
    entry.existed = fields[2] == "1";
  }
  return entry;
}

// Whether the directory holding `real` lies inside the system root now; `reason` says why not.
bool ParentInsideRoot(const std::string& real, std::string& reason) {
  try {
    EnsureParentInsideRoot(real);
    return true;
  } catch (const Failure& failure) {
    reason = failure.what();
    return false;
  }
}

// Removes what is at `real` (a file, a link or an empty directory); true when nothing is there.
bool RemoveWhatIsThere(const std::string& real, std::string& reason) {
  struct stat info;
  if (lstat(real.c_str(), &info) != 0) return true;
  if ((S_ISDIR(info.st_mode) ? rmdir(real.c_str()) : unlink(real.c_str())) == 0) return true;
  reason = ErrnoText();
  return false;
}

// The same, for a path that a backup is to take the place of.
bool ClearForBackup(const std::string& real, std::string& reason) {
  if (RemoveWhatIsThere(real, reason)) return true;
  reason = "cannot remove what is there: " + reason;
  return false;
}

// Puts `backup` in place at `real`, keeping the backup: as a new link renamed over what is there
// (nothing is missing at any moment), or, from another file system, as a copy, what is there gone
// first, since on a full disk the space it takes is what the earlier content needs. Either is made
// under the name `temporary` beside `real`, which a kill may leave and the next undo clears.
bool PutBack(const std::string& backup, const std::string& real, const std::string& temporary,
             std::string& reason) {
  if (!ParentInsideRoot(real, reason)) return false;
  if (unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    reason = "cannot clear " + temporary + ": " + ErrnoText();
    return false;
  }
  // The backup is a link to what stands there: the path never went (a kill between its entry and its
  // removal), or has been put back already. (A rename between two links to one file does nothing.)
  struct stat there, saved;
  if (lstat(real.c_str(), &there) == 0 && lstat(backup.c_str(), &saved) == 0 &&
      there.st_dev == saved.st_dev && there.st_ino == saved.st_ino)
    return true;
  if (linkat(AT_FDCWD, backup.c_str(), AT_FDCWD, temporary.c_str(), 0) == 0) {
    if (rename(temporary.c_str(), real.c_str()) == 0) return true;
    // A directory stands there (one the operation made empty, or made itself).
    const bool renamed = (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) &&
                         ClearForBackup(real, reason) && rename(temporary.c_str(), real.c_str()) == 0;
    if (!renamed && reason.empty()) reason = ErrnoText();
    if (!renamed) unlink(temporary.c_str());
    return renamed;
  }
  if (errno != EXDEV && errno != EPERM && errno != EMLINK) {
    reason = ErrnoText();
    return false;
  }
  return ClearForBackup(real, reason) && CopyPath(backup, real, reason, temporary);
}

bool MakeDirectoryAgain(const JournalEntry& entry, const std::string& real, std::string& reason) {
  if (!ParentInsideRoot(real, reason)) return false;
  if (mkdir(real.c_str(), entry.mode) != 0) {
    reason = ErrnoText();
    return false;
  }
  // Owners only change as root; elsewhere the directories stay the caller's.
  if (geteuid() == 0) (void)!lchown(real.c_str(), entry.uid, entry.gid);
  chmod(real.c_str(), entry.mode);
  return true;
}

// The settings of etc/standins/faults.conf, with which the tests have the commands killed at chosen
// moments.
KeyValues FaultSettings() {
  std::string content;
  if (!ReadFile(RootPath("/etc/standins/faults.conf"), content)) return {};
  return ParseKeyValues(content);
}

long KillAtStep() {
  const std::string value = Lookup(FaultSettings(), "kill-at-journal-step", "0");
  if (!IsDecimal(value, 9))
    throw Failure(1, RootPath("/etc/standins/faults.conf") + ": kill-at-journal-step \"" + value +
                         "\" is not a number");
  return std::stol(value);
}

// Undoes `entries` (in the order they were made) of the operation staged in `stage`, the latest
// first. Each undo finds out on disk whether its change was made and keeps every backup, so a journal
// whose undo was cut short, or could not put everything back, is undone again from its start. Returns
// how many paths could not be put back as they were, each named on standard error. What was put back
// is on disk when it returns.
size_t Undo(const std::vector<JournalEntry>& entries, const std::string& stage) {
  size_t kept = 0;
  const auto warn = [&kept](const std::string& what) {
    std::cerr << program_invocation_short_name << ": WARNING: " << what << "\n";
    ++kept;
  };
  // A create entry behind a save of its path (which no journal of these commands holds) is the
  // save's to undo: removing the path would remove what the save put back.
  std::set<std::string> saved;
  std::vector<bool> superseded(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind == JournalEntry::kSave) saved.insert(entries[i].path);
    superseded[i] = entries[i].kind == JournalEntry::kCreate && saved.count(entries[i].path) != 0;
  }
  std::set<std::string> changedDirectories;
  for (size_t i = entries.size(); i-- > 0;) {
    const JournalEntry& entry = entries[i];
    const std::string real = RootPath(entry.path);
    struct stat info;
    std::string reason;
    switch (entry.kind) {
      case JournalEntry::kCreate:
        // What a link out of the root leads to is not the operation's own, and stays. A directory
        // that is not empty holds what is not the operation's own either: it stays too, which keeps
        // the folder until it can go.
        if (superseded[i] || lstat(real.c_str(), &info) != 0 || !ParentInsideRoot(real, reason)) break;
        if (RemoveWhatIsThere(real, reason))
          changedDirectories.insert(DirName(real));
        else
          warn("cannot remove " + real + ", which the operation made: " + reason);
        break;
      case JournalEntry::kSave: {
        const std::string backup = stage + "/" + entry.backup;
        const std::string temporary =
            DirName(real) + "/" + BaseName(stage) + ".undo-" + entry.backup.substr(std::strlen("backup/"));
        if (lstat(backup.c_str(), &info) != 0)
          warn("cannot put back " + real + ": its backup " + backup + " is missing");
        else if (!PutBack(backup, real, temporary, reason))
          warn("cannot put back " + real + " from " + backup + ": " + reason);
        else
          changedDirectories.insert(DirName(real));
        break;
      }
      case JournalEntry::kRemoveDirectory:
        if (lstat(real.c_str(), &info) != 0) {
          if (!MakeDirectoryAgain(entry, real, reason))
            warn("cannot make the directory " + real + " again: " + reason);
        } else if (!S_ISDIR(info.st_mode)) {
          warn("cannot make the directory " + real + " again: " + FileKind(info.st_mode) + " stands there");
        }
        changedDirectories.insert(DirName(real));
        break;
      case JournalEntry::kRecord: {
        const std::string previous = stage + "/previous";
        if (lstat(previous.c_str(), &info) == 0) {
          if (!RemoveTree(real, reason))
            warn("cannot put back the record " + real + " from " + previous + ": " + reason);
          else if (rename(previous.c_str(), real.c_str()) != 0)
            warn("cannot put back the record " + real + " from " + previous + ": " + ErrnoText());
        } else if (!entry.existed) {
          if (!RemoveTree(real, reason))
            warn("cannot remove the record " + real + ", which the operation made: " + reason);
        } else if (lstat(real.c_str(), &info) != 0) {
          // Never moved aside, or put back already: either way the record stands where it was.
          warn("cannot put back the record " + real + ": " + previous + " is missing");
        }
        changedDirectories.insert(DirName(real));
        break;
      }
    }
  }
  for (const auto& directory : changedDirectories) SyncToDisk(directory);
  return kept;
}

// The name a folder takes once nothing in it is to be undone.
std::string FinishedFolder(const std::string& stage) {
  const std::string name = BaseName(stage);
  const std::string rest = StartsWith(name, ".stage-") ? name.substr(std::strlen(".stage-")) : name;
  return DirName(stage) + "/.finished-" + rest;
}

// Renames the staging folder `stage` to its finished name `finished`, on disk before it returns;
// false with errno set when it cannot.
bool RenameFinished(const std::string& stage, std::string& finished) {
  finished = FinishedFolder(stage);
  if (rename(stage.c_str(), finished.c_str()) != 0) return false;
  SyncToDisk(DirName(stage));
  return true;
}

// RenameFinished at the end of an undo; false with `reason` set when it cannot. With
// "kill-before-finishing=1" the tests have the command killed just before, as a kill would cut an undo
// that has put everything back.
bool MarkFinished(const std::string& stage, std::string& finished, std::string& reason) {
  if (Lookup(FaultSettings(), "kill-before-finishing") == "1") kill(getpid(), SIGKILL);
  if (RenameFinished(stage, finished)) return true;
  reason = "cannot rename it to " + finished + ": " + ErrnoText();
  return false;
}

std::string CannotRemoveFinished(const std::string& folder, const std::string& reason) {
  return "cannot remove " + folder + ", left by a package operation that has ended: " + reason;
}

// Opens the journal of `stage` (a directory, not a link) without following a link and without
// waiting on a FIFO, and reads it whole; false when it is missing. Throws Failure with the reason
// when it is anything but a regular file of kJournalLimitBytes at most, or cannot be read.
bool ReadJournalFile(const std::string& stage, std::string& text) {
  const std::string journal = stage + kJournal;
  const int folder = open(stage.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    struct stat info;
    if (lstat(stage.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
      throw Failure(1, std::string("it is ") + FileKind(info.st_mode) + ", not a directory");
    throw Failure(1, "cannot open it: " + ErrnoText());
  }
  const int fd = openat(folder, "journal", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int openError = errno;
  struct stat info;
  const bool examined = fd < 0 && fstatat(folder, "journal", &info, AT_SYMLINK_NOFOLLOW) == 0;
  close(folder);
  if (fd < 0) {
    if (openError == ENOENT) return false;
    if (examined && !S_ISREG(info.st_mode))
      throw Failure(1, journal + " is " + FileKind(info.st_mode) + ", not a regular file");
    throw Failure(1, "cannot open " + journal + ": " + std::strerror(openError));
  }
  std::string failure;
  if (fstat(fd, &info) != 0)
    failure = "cannot examine " + journal + ": " + ErrnoText();
  else if (!S_ISREG(info.st_mode))
    failure = journal + " is " + FileKind(info.st_mode) + ", not a regular file";
  text.clear();
  char buffer[65536];
  while (failure.empty()) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = "cannot read " + journal + ": " + ErrnoText();
    if (got <= 0) break;
    if (text.size() + static_cast<size_t>(got) > kJournalLimitBytes)
      failure = journal + " is larger than the " + std::to_string(kJournalLimitBytes) +
                " bytes a package operation writes";
    else
      text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  if (!failure.empty()) throw Failure(1, failure);
  return true;
}

// Whether a staging folder holds what an operation moved aside: a backup, or the earlier record.
// What it holds must be what the operation put there: a link standing for the backup folder or the
// record is refused.
bool HoldsBackups(const std::string& stage) {
  struct stat info;
  bool holds = false;
  for (const char* name : {"backup", "previous"}) {
    const std::string path = stage + "/" + name;
    if (lstat(path.c_str(), &info) != 0) continue;
    if (!S_ISDIR(info.st_mode))
      throw Failure(1, path + " is " + FileKind(info.st_mode) + ", not a directory");
    if (std::strcmp(name, "previous") == 0) {
      holds = true;
      continue;
    }
    if (DIR* handle = opendir(path.c_str())) {
      while (dirent* entry = readdir(handle))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) holds = true;
      closedir(handle);
    }
  }
  return holds;
}

// Flushes `path` to disk when it is a regular file or a directory: nothing else holds data of its
// own, and a path that has gone needs nothing. False with `reason` set when the flush fails.
bool FlushToDisk(const std::string& path, std::string& reason) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) return true;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ELOOP) return true;
    reason = "cannot open " + path + " to flush it to disk: " + ErrnoText();
    return false;
  }
  // EINVAL: a file system that has nothing to flush for a directory.
  const bool flushed = fsync(fd) == 0 || (S_ISDIR(info.st_mode) && errno == EINVAL);
  if (!flushed) reason = "cannot flush " + path + " to disk: " + ErrnoText();
  close(fd);
  return flushed;
}

// Every directory and file of the tree at `path` (a package record), folders after what they hold.
void ListTree(const std::string& path, int depth, std::vector<std::string>& files,
              std::vector<std::string>& folders) {
  struct stat info;
  if (depth > 16 || lstat(path.c_str(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    files.push_back(path);
    return;
  }
  if (DIR* handle = opendir(path.c_str())) {
    while (dirent* entry = readdir(handle))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        ListTree(path + "/" + entry->d_name, depth + 1, files, folders);
    closedir(handle);
  }
  folders.push_back(path);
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  const std::string whose = "process " + std::to_string(owner.pid) + ", which owns it, ";
  auto pause = std::chrono::milliseconds(1);
  while (IsRunning(owner.pid, owner.start)) {
    if (const int number = PendingInterrupt()) {
      std::cerr << program_invocation_short_name << ": ERROR: " << failing << "interrupted by a signal ("
                << strsignal(number) << ") while waiting for " << whose << "to end\n";
      EndBySignal(number);
    }
    if (std::chrono::steady_clock::now() >= deadline)
      throw Failure(1, failing + whose +
                           "still runs outside the operation that holds the package database; "
                           "gave up after waiting " +
                           std::to_string(waitSeconds) + " seconds");
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

// Deletes the finished folder `folder`, whose owner has ended.
void RemoveEnded(const std::string& folder) {
  std::string reason;
  if (!RemoveTree(folder, reason)) throw Failure(1, CannotRemoveFinished(folder, reason));
}

}  // namespace

std::string RefusedEntry(const JournalEntry& entry) {
  if (!IsJournalPath(entry.path)) return "not a plain absolute path below /";
  if (entry.kind == JournalEntry::kSave && !IsBackupName(entry.backup))
    return "bad backup \"" + entry.backup.substr(0, 64) + "\"";
  if (entry.kind == JournalEntry::kRecord && !IsRecordPath(entry.path)) return "not a package record";
  return "";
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

bool JournalEntry::operator==(const JournalEntry& other) const {
  return kind == other.kind && path == other.path && backup == other.backup && mode == other.mode &&
         uid == other.uid && gid == other.gid && existed == other.existed;
}

std::vector<JournalEntry> ParseJournal(const std::string& text) {
  std::vector<JournalEntry> entries;
  size_t start = 0, number = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    ++number;
    std::vector<std::string> fields;
    for (size_t at = start; at <= end;) {
      size_t blank = text.find(' ', at);
      if (blank == std::string::npos || blank > end) blank = end;
      fields.push_back(text.substr(at, blank - at));
      at = blank + 1;
    }
    try {
      entries.push_back(ReadEntry(fields));
    } catch (const Failure& failure) {
      throw Failure(1, "line " + std::to_string(number) + ": " + failure.what());
    }
  }
  return entries;
}

std::string FormatJournalEntry(const JournalEntry& entry) {
  switch (entry.kind) {
    case JournalEntry::kCreate:
      return "create " + Escape(entry.path);
    case JournalEntry::kSave:
      return "save " + Escape(entry.path) + " " + entry.backup;
    case JournalEntry::kRemoveDirectory: {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(entry.mode & 07777));
      return "rmdir " + Escape(entry.path) + " " + mode + " " + std::to_string(entry.uid) + " " +
             std::to_string(entry.gid);
    }
    case JournalEntry::kRecord:
      break;
  }
  return "record " + Escape(entry.path) + (entry.existed ? " 1" : " 0");
}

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

Journal::Journal(const std::string& inst) {
  killAt_ = KillAtStep();
  OperationFolder own;
  own.inst = inst;
  own.owned = true;
  own.pid = getpid();
  own.start = StartTimeOf(own.pid);
  if (own.start == 0)
    throw Failure(1, "cannot name the staging folder of " + inst +
                         ": the start time of this process cannot be read from /proc/" +
                         std::to_string(own.pid) + "/stat");
  folder_ = PackageRecordsDir() + "/" + OperationFolderName(own);
  MakeDirs(DirName(folder_));
  if (mkdir(folder_.c_str(), 0755) != 0)
    throw Failure(1, "cannot create the staging folder " + folder_ + ": " + ErrnoText());
  if (mkdir((folder_ + "/backup").c_str(), 0755) != 0)
    throw Failure(1, "cannot create " + folder_ + "/backup: " + ErrnoText());
  const std::string journal = folder_ + kJournal;
  fd_ = open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) throw Failure(1, "cannot create " + journal + ": " + ErrnoText());
  // The folder and its journal are on disk before anything they will tell of.
  SyncToDisk(folder_);
  SyncToDisk(DirName(folder_));
}

Journal::~Journal() {
  if (fd_ >= 0) close(fd_);
}

std::string Journal::Relative(const std::string& path) const {
  const std::string& root = SystemRoot();
  if (root.empty()) return path;
  if (!StartsWith(path, root + "/")) throw Failure(1, path + " is outside the system root");
  return path.substr(root.size());
}

void Journal::Step() {
  if (killAt_ != 0 && ++steps_ == killAt_) kill(getpid(), SIGKILL);
}

void Journal::Append(const JournalEntry& entry) {
  Step();
  const std::string journal = folder_ + kJournal;
  if (broken_) throw Failure(1, "cannot write " + journal + ": an earlier write of it failed");
  // The next operation could not read it back, nor so undo what follows.
  const std::string refused = RefusedEntry(entry);
  if (!refused.empty())
    throw Failure(1, "cannot journal a change of \"" + Escape(entry.path).substr(0, 256) + "\": " + refused);
  const std::string line = FormatJournalEntry(entry) + "\n";
  // The next operation reads no more than this of a journal it finds.
  if (written_ + line.size() > kJournalLimitBytes)
    throw Failure(1, "cannot write " + journal + ": the operation changes more than a journal of " +
                         std::to_string(kJournalLimitBytes) + " bytes can hold");
  if (!WriteAll(fd_, line) || fsync(fd_) != 0) {
    broken_ = true;
    throw Failure(1, "cannot write " + journal + ": " + ErrnoText());
  }
  written_ += line.size();
  entries_.push_back(entry);
  if (entry.kind == JournalEntry::kCreate || entry.kind == JournalEntry::kSave) entered_.insert(entry.path);
  Step();
}

void Journal::Created(const std::string& path) {
  JournalEntry entry;
  entry.kind = JournalEntry::kCreate;
  entry.path = Relative(path);
  if (entered_.count(entry.path) != 0) return;
  Append(entry);
}

void Journal::Save(const std::string& path, bool keepInPlace) {
  struct stat info;
  const bool exists = lstat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) throw Failure(1, "cannot replace the directory " + path);
  JournalEntry entry;
  entry.kind = JournalEntry::kSave;
  entry.path = Relative(path);
  if (entered_.count(entry.path) != 0) {
    // Its first entry tells how it was before this operation; what stands there now is the
    // operation's own.
    if (exists && !keepInPlace && unlink(path.c_str()) != 0)
      throw Failure(1, "cannot move " + path + " aside: " + ErrnoText());
    return;
  }
  if (!exists) {
    Created(path);
    return;
  }
  entry.backup = "backup/" + std::to_string(++counter_);
  const std::string backup = folder_ + "/" + entry.backup;
  // The backup is whole under its name, and that name on disk, before the entry names it; the path
  // goes only after the entry.
  std::string reason;
  const bool moving = !keepInPlace || !S_ISREG(info.st_mode);
  if (!(moving ? LinkOrCopy(path, backup, reason) : CopyPath(path, backup, reason)))
    throw Failure(1, std::string(moving ? "cannot move " : "cannot copy ") + path + " aside: " + reason);
  SyncToDisk(folder_ + "/backup");
  Append(entry);
  if (moving && unlink(path.c_str()) != 0) throw Failure(1, "cannot move " + path + " aside: " + ErrnoText());
  Step();
}

bool Journal::RemoveDirectory(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  JournalEntry entry;
  entry.kind = JournalEntry::kRemoveDirectory;
  entry.path = Relative(path);
  entry.mode = info.st_mode & 07777;
  entry.uid = info.st_uid;
  entry.gid = info.st_gid;
  Append(entry);
  // One that is not empty stays, which undoing finds.
  if (rmdir(path.c_str()) != 0) return false;
  Step();
  return true;
}

void Journal::ReplaceRecord(const std::string& target, const std::string& replacement) {
  struct stat info;
  JournalEntry entry;
  entry.kind = JournalEntry::kRecord;
  entry.path = Relative(target);
  entry.existed = lstat(target.c_str(), &info) == 0;
  Append(entry);
  if (entry.existed && rename(target.c_str(), PreviousRecord().c_str()) != 0)
    throw Failure(
        1, std::string(replacement.empty() ? "cannot remove the record " : "cannot replace the record ") +
               target + ": " + ErrnoText());
  if (!replacement.empty() && rename(replacement.c_str(), target.c_str()) != 0)
    throw Failure(1, "cannot write the record " + target + ": " + ErrnoText());
  Step();
}

void Journal::FlushChanges() const {
  std::vector<std::string> files, folders;
  for (const auto& entry : entries_) {
    const std::string real = RootPath(entry.path);
    folders.push_back(DirName(real));
    if (entry.kind == JournalEntry::kRecord)
      ListTree(real, 0, files, folders);
    else if (entry.kind != JournalEntry::kRemoveDirectory)
      files.push_back(real);
  }
  // The files, then the folders, each once: all of it before the folder takes its finished name.
  std::set<std::string> flushed;
  for (const auto* paths : {&files, &folders})
    for (const auto& path : *paths) {
      std::string reason;
      if (!flushed.insert(path).second) continue;
      if (!FlushToDisk(path, reason)) throw Failure(1, "cannot mark the operation complete: " + reason);
    }
}

void Journal::Commit() {
  // On disk before the backups of what it replaced can go.
  FlushChanges();
  std::string finished;
  if (!RenameFinished(folder_, finished))
    throw Failure(1, "cannot mark the operation complete: cannot rename " + folder_ + " to " + finished +
                         ": " + ErrnoText());
  folder_ = finished;
  committed_ = true;
  Step();
}

void Journal::RemoveFolder() {
  std::string reason;
  if (!RemoveTree(folder_, reason))
    std::cerr << program_invocation_short_name << ": WARNING: " << CannotRemoveFinished(folder_, reason)
              << "; the next pkgadd or pkgrm stops until it can remove it\n";
}

bool Journal::Rollback() {
  if (committed_) return true;
  const size_t kept = Undo(entries_, folder_);
  const char* prefix = ": WARNING: ";
  if (kept != 0) {
    std::cerr
        << program_invocation_short_name << prefix << folder_
        << " keeps what could not be put back, with its journal; the next pkgadd or pkgrm puts it back\n";
    return false;
  }
  std::string finished, reason;
  if (!MarkFinished(folder_, finished, reason)) {
    // Everything is back; the next operation undoes it again, which changes nothing.
    std::cerr << program_invocation_short_name << prefix << "cannot mark " << folder_
              << " as undone: " << reason << "\n";
    return true;
  }
  folder_ = finished;
  RemoveFolder();
  return true;
}

void UndoLeftover(const std::string& stage) {
  const std::string unfinished = "cannot undo the unfinished package operation kept in " + stage + ": ";
  AwaitOwner(stage, unfinished);
  std::string text;
  bool found = false, holds = false;
  try {
    found = ReadJournalFile(stage, text);
    holds = HoldsBackups(stage);
  } catch (const Failure& failure) {
    throw Failure(1, unfinished + failure.what());
  }
  if (!found && holds)
    throw Failure(1, unfinished + stage + kJournal + " is missing, and the folder holds backups");
  std::vector<JournalEntry> entries;
  try {
    entries = ParseJournal(text);
  } catch (const Failure& failure) {
    throw Failure(1, unfinished + stage + kJournal + ": " + failure.what());
  }
  if (const size_t kept = Undo(entries, stage))
    throw Failure(1, unfinished + std::to_string(kept) + (kept == 1 ? " path" : " paths") +
                         " cannot be put back yet; the folder stays until they can");
  std::string finished, reason;
  if (!MarkFinished(stage, finished, reason)) throw Failure(1, unfinished + reason);
  RemoveEnded(finished);
}

void RemoveFinished(const std::string& folder) {
  AwaitOwner(folder, CannotRemoveFinished(folder, ""));
  RemoveEnded(folder);
}

void StopBeforeExitForTests() {
  try {
    if (Lookup(FaultSettings(), "stop-before-exit") == "1") raise(SIGSTOP);
  } catch (const Failure&) {
    // An unreadable settings file asks for nothing.
  }
}

}  // namespace standin
