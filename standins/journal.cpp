#include "journal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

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
  return path.size() > 1 && path[0] == '/' && path.find('\0') == std::string::npos &&
         NormalizePath(path) == path && !HasDotDot(path);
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
    if (!StartsWith(entry.backup, "backup/") || !IsDecimal(entry.backup.substr(7), 9))
      throw bad("bad backup \"" + entry.backup.substr(0, 64) + "\"");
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
    if (!StartsWith(entry.path, kRecordsDir) || !IsValidPkgInst(entry.path.substr(std::strlen(kRecordsDir))))
      throw bad("\"" + fields[1].substr(0, 256) + "\" is not a package record");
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

// Removes what is at `real` now (a file, a link or an empty directory) and moves `backup` there.
bool PutBack(const std::string& backup, const std::string& real, std::string& reason) {
  if (!ParentInsideRoot(real, reason)) return false;
  struct stat info;
  if (lstat(real.c_str(), &info) == 0) {
    // Gone first: on a full disk, the space it takes is what the earlier content needs.
    if ((S_ISDIR(info.st_mode) ? rmdir(real.c_str()) : unlink(real.c_str())) != 0) {
      reason = "cannot remove what is there: " + ErrnoText();
      return false;
    }
  }
  return MovePath(backup, real, reason);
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

// Undoes `entries` (in the order they were made) of the operation staged in `stage`, the latest
// first. Each undo finds out on disk whether its change was made, so a journal whose undo was
// interrupted, or could not put everything back, is undone again from its start. Returns how many
// paths could not be put back, each named on standard error with where its earlier content waits.
size_t Undo(const std::vector<JournalEntry>& entries, const std::string& stage) {
  size_t kept = 0;
  const auto warn = [&kept](const std::string& what) {
    std::cerr << program_invocation_short_name << ": WARNING: " << what << "\n";
    ++kept;
  };
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const std::string real = RootPath(it->path);
    struct stat info;
    std::string reason;
    switch (it->kind) {
      case JournalEntry::kCreate:
        if (lstat(real.c_str(), &info) == 0 && ParentInsideRoot(real, reason)) {
          if (S_ISDIR(info.st_mode))
            rmdir(real.c_str());
          else
            unlink(real.c_str());
        }
        break;
      case JournalEntry::kSave: {
        // No backup: the path was never moved aside, or has been put back already.
        const std::string backup = stage + "/" + it->backup;
        if (lstat(backup.c_str(), &info) == 0 && !PutBack(backup, real, reason))
          warn("cannot put back " + real + " from " + backup + ": " + reason);
        break;
      }
      case JournalEntry::kRemoveDirectory:
        if (lstat(real.c_str(), &info) != 0 && !MakeDirectoryAgain(*it, real, reason))
          warn("cannot make the directory " + real + " again: " + reason);
        break;
      case JournalEntry::kRecord: {
        const std::string previous = stage + "/previous";
        if (lstat(previous.c_str(), &info) == 0) {
          RemoveTree(real);
          if (rename(previous.c_str(), real.c_str()) != 0)
            warn("cannot put back the record " + real + " from " + previous + ": " + ErrnoText());
        } else if (!it->existed) {
          RemoveTree(real);
        }
        break;
      }
    }
  }
  return kept;
}

// The journal is gone first, so that a kill while the folder is deleted leaves nothing to undo.
void DeleteStage(const std::string& stage) {
  unlink((stage + kJournal).c_str());
  RemoveTree(stage);
}

long KillAtStep() {
  std::string content;
  const std::string path = RootPath("/etc/standins/faults.conf");
  if (!ReadFile(path, content)) return 0;
  const std::string value = Lookup(ParseKeyValues(content), "kill-at-journal-step", "0");
  if (!IsDecimal(value, 9))
    throw Failure(1, path + ": kill-at-journal-step \"" + value + "\" is not a number");
  return std::stol(value);
}

}  // namespace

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

Journal::Journal(std::string stage) : stage_(std::move(stage)) {
  killAt_ = KillAtStep();
  MakeDirs(DirName(stage_));
  if (mkdir(stage_.c_str(), 0755) != 0)
    throw Failure(1, "cannot create the staging folder " + stage_ + ": " + ErrnoText());
  if (mkdir((stage_ + "/backup").c_str(), 0755) != 0)
    throw Failure(1, "cannot create " + stage_ + "/backup: " + ErrnoText());
  const std::string journal = stage_ + kJournal;
  fd_ = open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) throw Failure(1, "cannot create " + journal + ": " + ErrnoText());
  // The folder and its journal are on disk before anything they will tell of.
  SyncToDisk(stage_);
  SyncToDisk(DirName(stage_));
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
  const std::string journal = stage_ + kJournal;
  if (broken_) throw Failure(1, "cannot write " + journal + ": an earlier write of it failed");
  if (!WriteAll(fd_, FormatJournalEntry(entry) + "\n") || fsync(fd_) != 0) {
    broken_ = true;
    throw Failure(1, "cannot write " + journal + ": " + ErrnoText());
  }
  entries_.push_back(entry);
  Step();
}

void Journal::Created(const std::string& path) {
  JournalEntry entry;
  entry.kind = JournalEntry::kCreate;
  entry.path = Relative(path);
  Append(entry);
}

void Journal::Save(const std::string& path, bool keepInPlace) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    Created(path);
    return;
  }
  if (S_ISDIR(info.st_mode)) throw Failure(1, "cannot replace the directory " + path);
  JournalEntry entry;
  entry.kind = JournalEntry::kSave;
  entry.path = Relative(path);
  entry.backup = "backup/" + std::to_string(++counter_);
  Append(entry);
  const std::string backup = stage_ + "/" + entry.backup;
  // The backup appears whole under its name or not at all, and until it has the path stays in place:
  // a move between file systems copies first.
  std::string reason;
  if (keepInPlace && S_ISREG(info.st_mode)) {
    if (!CopyPath(path, backup, reason)) throw Failure(1, "cannot copy " + path + " aside: " + reason);
  } else if (!MovePath(path, backup, reason)) {
    throw Failure(1, "cannot move " + path + " aside: " + reason);
  }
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

void Journal::Commit() {
  const std::string journal = stage_ + kJournal;
  if (unlink(journal.c_str()) != 0) throw Failure(1, "cannot remove " + journal + ": " + ErrnoText());
  SyncToDisk(stage_);
  committed_ = true;
  Step();
}

bool Journal::Rollback() {
  if (committed_) return true;
  const size_t kept = Undo(entries_, stage_);
  if (kept == 0) {
    DeleteStage(stage_);
    return true;
  }
  std::cerr << program_invocation_short_name << ": WARNING: " << stage_
            << " keeps what could not be put back, with its journal; the next pkgadd or pkgrm puts it back\n";
  return false;
}

void UndoLeftover(const std::string& stage) {
  const std::string journal = stage + kJournal;
  std::string text;
  if (!ReadFile(journal, text)) {
    RemoveTree(stage);
    return;
  }
  const std::string unfinished = "cannot undo the unfinished package operation kept in " + stage + ": ";
  std::vector<JournalEntry> entries;
  try {
    entries = ParseJournal(text);
  } catch (const Failure& failure) {
    throw Failure(1, unfinished + journal + ": " + failure.what());
  }
  if (const size_t kept = Undo(entries, stage))
    throw Failure(1, unfinished + std::to_string(kept) + (kept == 1 ? " path" : " paths") +
                         " cannot be put back yet; the folder stays until they can");
  DeleteStage(stage);
}

}  // namespace standin
