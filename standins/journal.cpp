#include "journal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

#include "leftover_operations.h"
#include "package.h"
#include "standin.h"

namespace standin {

namespace {

const char kJournal[] = "/journal";
const char kRecordsDir[] = "/var/sadm/pkg/";

std::string ErrnoText() { return std::strerror(errno); }

void Warn(const std::string& what) {
  std::cerr << program_invocation_short_name << ": WARNING: " << what << "\n";
}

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

// Absolute and plain: no "..", no empty or "." part, no NUL, no '/' at its end (but for "/").
bool IsPlainAbsolutePath(const std::string& path) {
  return !path.empty() && path[0] == '/' && path.find('\0') == std::string::npos &&
         NormalizePath(path) == path && !HasDotDot(path);
}

bool IsBackupName(const std::string& backup) {
  return StartsWith(backup, "backup/") && IsDecimal(backup.substr(std::strlen("backup/")), 9);
}

bool IsRecordPath(const std::string& path) {
  return StartsWith(path, kRecordsDir) && IsValidPkgInst(path.substr(std::strlen(kRecordsDir)));
}

// Decodes a path field; false when its %XX escapes are broken.
bool Unescape(const std::string& field, std::string& path) {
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
  return true;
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

// Reads the fields of one line into an entry, which RefusedEntry then judges as it judges the
// writer's.
JournalEntry ReadEntry(const std::vector<std::string>& fields) {
  const auto bad = [](const std::string& what) { return Failure(1, what); };
  static const struct {
    const char* name;
    JournalEntry::Kind kind;
    size_t fields;
  } kKinds[] = {{"create", JournalEntry::kCreate, 2},
                {"save", JournalEntry::kSave, 3},
                {"rmdir", JournalEntry::kRemoveDirectory, 5},
                {"attr", JournalEntry::kAttributes, 5},
                {"record", JournalEntry::kRecord, 3}};
  const std::string& kind = fields[0];
  JournalEntry entry;
  size_t count = 0;
  for (const auto& known : kKinds)
    if (kind == known.name) {
      entry.kind = known.kind;
      count = known.fields;
    }
  if (count == 0) throw bad("unknown change \"" + kind.substr(0, 64) + "\"");
  if (fields.size() != count)
    throw bad(std::string(kind[0] == 'a' ? "an " : "a ") + kind + " entry takes " + std::to_string(count) +
              " fields, not " + std::to_string(fields.size()));
  if (!Unescape(fields[1], entry.path)) throw bad("bad path \"" + fields[1].substr(0, 256) + "\"");
  switch (entry.kind) {
    case JournalEntry::kSave:
      entry.backup = fields[2];
      break;
    case JournalEntry::kRemoveDirectory:
    case JournalEntry::kAttributes: {
      unsigned long long uid = 0, gid = 0;
      if (!ReadOctalMode(fields[2], entry.mode) || !ReadNumber(fields[3], 10, 0xFFFFFFFFu, uid) ||
          !ReadNumber(fields[4], 10, 0xFFFFFFFFu, gid))
        throw bad("bad mode or owner of " + fields[1].substr(0, 256));
      entry.uid = static_cast<uid_t>(uid);
      entry.gid = static_cast<gid_t>(gid);
      break;
    }
    case JournalEntry::kRecord:
      if (fields[2] != "0" && fields[2] != "1")
        throw bad("bad record state \"" + fields[2].substr(0, 64) + "\"");
      entry.existed = fields[2] == "1";
      break;
    case JournalEntry::kCreate:
      break;
  }
  const std::string refused = RefusedEntry(entry);
  if (!refused.empty()) throw bad(refused);
  return entry;
}

// Removes the file, link or empty directory `name` of `directory`, so that a backup can take its
// place; nothing there is nothing to remove. Throws Failure with the reason when it cannot.
void ClearForBackup(int directory, const std::string& name) {
  struct stat info;
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return;
    throw Failure(1, "cannot examine what is there: " + ErrnoText());
  }
  if (unlinkat(directory, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
    throw Failure(1, "cannot remove what is there: " + ErrnoText());
}

// An open directory, closed when it goes.
class OpenDirectory {
 public:
  explicit OpenDirectory(const std::string& path)
      : fd_(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) throw Failure(1, "cannot open " + path + ": " + ErrnoText());
  }
  ~OpenDirectory() { close(fd_); }
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Puts `backup` in place at `real`, keeping the backup: as a new link renamed over what is there
// (nothing is missing at any moment), or, from another file system, as a copy, what is there gone
// first, since on a full disk the space it takes is what the earlier content needs. Either is made
// under the name `temporary` beside `real`, which a kill may leave and the next undo clears. Names are
// taken relative to the directory, as that temporary name may be longer than the path's own, and
// the path may lie near PATH_MAX. Throws Failure with the reason when it cannot.
void PutBack(const std::string& backup, const std::string& real, const std::string& temporary) {
  if (LeadsOutsideRoot(real)) throw Failure(1, real + " leads outside the system root");
  const OpenDirectory directory(DirName(real));
  const int dir = directory.fd();
  const std::string name = BaseName(real);
  if (unlinkat(dir, temporary.c_str(), 0) != 0 && errno != ENOENT)
    throw Failure(1, "cannot clear " + DirName(real) + "/" + temporary + ": " + ErrnoText());
  // The backup is a link to what stands there: the path never went (a kill between its entry and its
  // removal), or has been put back already. (A rename between two links to one file does nothing.)
  struct stat there, saved;
  const bool present = fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
  if (!present && errno != ENOENT) throw Failure(1, "cannot examine " + real + ": " + ErrnoText());
  if (lstat(backup.c_str(), &saved) != 0) throw Failure(1, "cannot examine " + backup + ": " + ErrnoText());
  if (present && there.st_dev == saved.st_dev && there.st_ino == saved.st_ino) return;
  if (linkat(AT_FDCWD, backup.c_str(), dir, temporary.c_str(), 0) == 0) {
    try {
      if (renameat(dir, temporary.c_str(), dir, name.c_str()) == 0) return;
      // A directory stands there (one the operation made empty, or made itself).
      if (errno != EISDIR && errno != ENOTEMPTY && errno != EEXIST) throw Failure(1, ErrnoText());
      ClearForBackup(dir, name);
      if (renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) throw Failure(1, ErrnoText());
    } catch (const Failure&) {
      unlinkat(dir, temporary.c_str(), 0);
      throw;
    }
    return;
  }
  if (errno != EXDEV && errno != EPERM && errno != EMLINK) throw Failure(1, ErrnoText());
  ClearForBackup(dir, name);
  std::string reason;
  if (!CopyPath(backup, dir, name, reason, temporary)) throw Failure(1, reason);
}

// Gives `real` the mode and, as root, the owner of `entry`. Owners only change as root; elsewhere the
// paths stay the caller's. Throws Failure with the reason when it cannot.
void GiveModeAndOwner(const JournalEntry& entry, const std::string& real) {
  if (geteuid() == 0 && lchown(real.c_str(), entry.uid, entry.gid) != 0)
    throw Failure(1, "cannot give it its owner " + std::to_string(entry.uid) + ":" +
                         std::to_string(entry.gid) + ": " + ErrnoText());
  // After the owner, whose change may clear set-id bits.
  if (chmod(real.c_str(), entry.mode) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(entry.mode));
    throw Failure(1, std::string("cannot give it its mode ") + mode + ": " + ErrnoText());
  }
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

// The undo of one operation's journal, step by step, the latest change first.
class Undoing {
 public:
  explicit Undoing(const std::string& stage) : stage_(stage) {}

  void Undo(const JournalEntry& entry) {
    const std::string real = RootPath(entry.path);
    try {
      switch (entry.kind) {
        case JournalEntry::kCreate:
          RemoveCreated(real);
          break;
        case JournalEntry::kSave:
          PutSavedBack(entry, real);
          break;
        case JournalEntry::kRemoveDirectory:
          MakeDirectoryAgain(entry, real);
          break;
        case JournalEntry::kAttributes:
          GiveBackModeAndOwner(entry, real);
          break;
        case JournalEntry::kRecord:
          PutRecordBack(entry, real);
          break;
      }
    } catch (const Failure& failure) {
      Warn(failure.what());
      keptPaths_.insert(real);
    }
  }

  // Flushes what it changed; returns how many steps could not be done.
  size_t Finish() {
    for (const auto& path : changed_) {
      std::string reason;
      if (!FlushToDisk(path, reason)) {
        Warn("cannot have what the undo changed on disk: " + reason);
        keptPaths_.insert(path);
      }
    }
    return keptPaths_.size();
  }

 private:
  // A path the operation made goes, unless it lies behind a link out of the root (what is there is not
  // the operation's own). A directory that now holds what the operation did not make stays.
  void RemoveCreated(const std::string& real) {
    const std::string failing = "cannot remove " + real + ", which the operation made: ";
    struct stat info;
    try {
      if (!Examine(real, info) || LeadsOutsideRoot(real)) return;
    } catch (const Failure& failure) {
      throw Failure(1, failing + failure.what());
    }
    if (!S_ISDIR(info.st_mode)) {
      if (unlink(real.c_str()) != 0 && errno != ENOENT) throw Failure(1, failing + ErrnoText());
    } else if (rmdir(real.c_str()) != 0 && errno != ENOENT) {
      if (errno != ENOTEMPTY && errno != EEXIST) throw Failure(1, failing + ErrnoText());
      // A path of its own that could not be removed yet keeps the folder already, and the directory
      // is tried again with it; a directory of its own that stays has been named already.
      for (const auto& kept : keptPaths_)
        if (StartsWith(kept, real + "/")) return;
      const bool named = std::any_of(stayed_.begin(), stayed_.end(), [&real](const std::string& path) {
        return StartsWith(path, real + "/");
      });
      stayed_.insert(real);
      if (!named)
        Warn(real + ", which the operation made, stays: it holds files that the operation did not make");
      return;
    }
    changed_.insert(DirName(real));
  }

  void PutSavedBack(const JournalEntry& entry, const std::string& real) {
    const std::string backup = stage_ + "/" + entry.backup;
    const std::string failing = "cannot put back " + real + " from " + backup + ": ";
    bool there;
    try {
      struct stat info;
      there = Examine(backup, info);
    } catch (const Failure& failure) {
      throw Failure(1, failing + failure.what());
    }
    if (!there) throw Failure(1, "cannot put back " + real + ": its backup " + backup + " is missing");
    try {
      PutBack(backup, real, BaseName(stage_) + ".undo-" + entry.backup.substr(std::strlen("backup/")));
    } catch (const Failure& failure) {
      throw Failure(1, failing + failure.what());
    }
    changed_.insert(DirName(real));
  }

  // A directory the operation removed is made again, with its mode and owner; one that stands there
  // is given them (an earlier undo may have made it and been cut short).
  void MakeDirectoryAgain(const JournalEntry& entry, const std::string& real) {
    const std::string failing = "cannot make the directory " + real + " again: ";
    try {
      struct stat info;
      if (Examine(real, info)) {
        if (!S_ISDIR(info.st_mode)) throw Failure(1, std::string(FileKind(info.st_mode)) + " stands there");
        if ((info.st_mode & 07777) == entry.mode &&
            (geteuid() != 0 || (info.st_uid == entry.uid && info.st_gid == entry.gid)))
          return;
      } else {
        if (LeadsOutsideRoot(real)) throw Failure(1, real + " leads outside the system root");
        if (mkdir(real.c_str(), entry.mode) != 0 && errno != EEXIST) throw Failure(1, ErrnoText());
        changed_.insert(DirName(real));
      }
      GiveModeAndOwner(entry, real);
      changed_.insert(real);
    } catch (const Failure& failure) {
      throw Failure(1, failing + failure.what());
    }
  }

  // A path the operation kept but gave another mode or owner: gone since, it has nothing to be given.
  void GiveBackModeAndOwner(const JournalEntry& entry, const std::string& real) {
    try {
      struct stat info;
      if (!Examine(real, info) || S_ISLNK(info.st_mode) || LeadsOutsideRoot(real)) return;
      GiveModeAndOwner(entry, real);
    } catch (const Failure& failure) {
      throw Failure(1, "cannot give " + real + " back its mode and owner: " + failure.what());
    }
    changed_.insert(real);
  }

  void PutRecordBack(const JournalEntry& entry, const std::string& real) {
    const std::string previous = stage_ + "/previous";
    std::string reason;
    struct stat info;
    bool saved;
    try {
      saved = Examine(previous, info);
    } catch (const Failure& failure) {
      throw Failure(1, "cannot put back the record " + real + " from " + previous + ": " + failure.what());
    }
    if (saved) {
      if (!RemoveTree(real, reason))
        throw Failure(1, "cannot put back the record " + real + " from " + previous + ": " + reason);
      if (rename(previous.c_str(), real.c_str()) != 0)
        throw Failure(1, "cannot put back the record " + real + " from " + previous + ": " + ErrnoText());
    } else if (!entry.existed) {
      if (!RemoveTree(real, reason))
        throw Failure(1, "cannot remove the record " + real + ", which the operation made: " + reason);
    } else {
      bool there;
      try {
        there = Examine(real, info);
      } catch (const Failure& failure) {
        throw Failure(1, "cannot put back the record " + real + ": " + failure.what());
      }
      // Never moved aside, or put back already: either way the record stands where it was.
      if (!there) throw Failure(1, "cannot put back the record " + real + ": " + previous + " is missing");
    }
    changed_.insert(DirName(real));
  }

  const std::string stage_;
  // The folders whose entries it changed and the paths whose mode or owner it changed, to be flushed.
  std::set<std::string> changed_;
  // The paths of the steps it could not do, and the directories it made that stay.
  std::set<std::string> keptPaths_;
  std::set<std::string> stayed_;
};

// The name a folder takes once nothing in it is to be undone.
std::string FinishedFolder(const std::string& stage) {
  const std::string name = BaseName(stage);
  const std::string rest = StartsWith(name, ".stage-") ? name.substr(std::strlen(".stage-")) : name;
  return DirName(stage) + "/.finished-" + rest;
}

// Every directory and file of the tree at `path` (a package record), folders after what they hold.
void ListTree(const std::string& path, int depth, std::vector<std::string>& files,
              std::vector<std::string>& folders) {
  struct stat info;
  if (depth > 16 || !Examine(path, info)) return;
  if (!S_ISDIR(info.st_mode)) {
    files.push_back(path);
    return;
  }
  for (const auto& name : ListDirectory(path)) ListTree(path + "/" + name, depth + 1, files, folders);
  folders.push_back(path);
}

}  // namespace

std::string CannotRemoveFinished(const std::string& folder, const std::string& reason) {
  return "cannot remove " + folder + ", left by a package operation that has ended: " + reason;
}

std::string RefusedEntry(const JournalEntry& entry) {
  const std::string path = "\"" + Escape(entry.path).substr(0, 256) + "\"";
  // Only a change of mode and owner may name the root itself, which no operation makes or removes.
  if (!IsPlainAbsolutePath(entry.path) || (entry.path == "/" && entry.kind != JournalEntry::kAttributes))
    return "bad path " + path;
  switch (entry.kind) {
    case JournalEntry::kSave:
      if (!IsBackupName(entry.backup)) return "bad backup \"" + entry.backup.substr(0, 64) + "\"";
      break;
    case JournalEntry::kRemoveDirectory:
    case JournalEntry::kAttributes:
      if (entry.mode > 07777) return "bad mode or owner of " + Escape(entry.path).substr(0, 256);
      break;
    case JournalEntry::kRecord:
      if (!IsRecordPath(entry.path)) return path + " is not a package record";
      break;
    case JournalEntry::kCreate:
      break;
  }
  return "";
}

std::string JournalLine(const JournalEntry& entry) {
  const std::string refused = RefusedEntry(entry);
  if (!refused.empty())
    throw Failure(1, "cannot journal a change that the journal's reader refuses: " + refused);
  return FormatJournalEntry(entry) + "\n";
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
  const auto modeAndOwner = [&entry] {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(entry.mode & 07777));
    return std::string(" ") + mode + " " + std::to_string(entry.uid) + " " + std::to_string(entry.gid);
  };
  switch (entry.kind) {
    case JournalEntry::kCreate:
      return "create " + Escape(entry.path);
    case JournalEntry::kSave:
      return "save " + Escape(entry.path) + " " + entry.backup;
    case JournalEntry::kRemoveDirectory:
      return "rmdir " + Escape(entry.path) + modeAndOwner();
    case JournalEntry::kAttributes:
      return "attr " + Escape(entry.path) + modeAndOwner();
    case JournalEntry::kRecord:
      break;
  }
  return "record " + Escape(entry.path) + (entry.existed ? " 1" : " 0");
}

size_t UndoEntries(const std::vector<JournalEntry>& entries, const std::string& stage) {
  Undoing undoing(stage);
  for (size_t i = entries.size(); i-- > 0;) undoing.Undo(entries[i]);
  return undoing.Finish();
}

bool MarkUndone(const std::string& stage, std::string& finished, std::string& reason) {
  try {
    if (Lookup(FaultSettings(), "kill-before-finishing") == "1") kill(getpid(), SIGKILL);
  } catch (const Failure& failure) {
    reason = failure.what();
    return false;
  }
  finished = FinishedFolder(stage);
  if (rename(stage.c_str(), finished.c_str()) != 0) {
    reason = "cannot rename it to " + finished + ": " + ErrnoText();
    return false;
  }
  // Kept whole until the new name is on disk: deleted under a name a power cut could give back, it
  // would be found half gone.
  std::string flushing;
  if (FlushToDisk(DirName(stage), flushing)) return true;
  reason = "its new name " + finished + " cannot be had on disk, so it stays: " + flushing;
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
  std::string failure, reason;
  const std::string journal = folder_ + kJournal;
  if (mkdir((folder_ + "/backup").c_str(), 0755) != 0) {
    failure = "cannot create " + folder_ + "/backup: " + ErrnoText();
  } else if ((fd_ = open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600)) < 0) {
    failure = "cannot create " + journal + ": " + ErrnoText();
  } else if (!FlushToDisk(folder_, reason) || !FlushToDisk(DirName(folder_), reason)) {
    // The folder and its journal are on disk before anything they will tell of.
    failure = "cannot begin the operation: " + reason;
  }
  if (failure.empty()) return;
  // Nothing was changed yet: the folder goes, or, should it stay, the next operation finds it empty.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  RemoveTree(folder_, reason);
  throw Failure(1, failure);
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
  const std::string line = JournalLine(entry);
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
  if (entry.kind == JournalEntry::kAttributes) keptModes_.insert(entry.path);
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
  const bool exists = Examine(path, info);
  if (exists && S_ISDIR(info.st_mode)) throw Failure(1, "cannot replace the directory " + path);
  JournalEntry entry;
  entry.kind = JournalEntry::kSave;
  entry.path = Relative(path);
  if (entered_.count(entry.path) != 0) {
    // Its first entry tells how it was before this operation; what stands there now is the
    // operation's own.
    if (exists && !keepInPlace && unlink(path.c_str()) != 0 && errno != ENOENT)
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
  if (!(moving ? LinkOrCopy(path, backup, reason) : CopyPath(path, backup, reason)) ||
      !FlushToDisk(folder_ + "/backup", reason))
    throw Failure(1, std::string(moving ? "cannot move " : "cannot copy ") + path + " aside: " + reason);
  Append(entry);
  if (moving && unlink(path.c_str()) != 0) throw Failure(1, "cannot move " + path + " aside: " + ErrnoText());
  Step();
}

bool Journal::RemoveDirectory(const std::string& path) {
  struct stat info;
  if (!Examine(path, info) || !S_ISDIR(info.st_mode)) return false;
  JournalEntry entry;
  entry.kind = JournalEntry::kRemoveDirectory;
  entry.path = Relative(path);
  entry.mode = info.st_mode & 07777;
  entry.uid = info.st_uid;
  entry.gid = info.st_gid;
  Append(entry);
  if (rmdir(path.c_str()) != 0) {
    // One that holds what is not the package's, or on which a file system is mounted, stays: undoing
    // finds it as it was.
    if (errno == ENOTEMPTY || errno == EEXIST || errno == EBUSY) return false;
    if (errno != ENOENT) throw Failure(1, "cannot remove the directory " + path + ": " + ErrnoText());
  }
  Step();
  return true;
}

void Journal::KeepModeAndOwner(const std::string& path) {
  JournalEntry entry;
  entry.kind = JournalEntry::kAttributes;
  entry.path = Relative(path);
  if (entered_.count(entry.path) != 0 || keptModes_.count(entry.path) != 0) return;
  struct stat info;
  if (!Examine(path, info)) throw Failure(1, "cannot change the mode of " + path + ": it is not there");
  entry.mode = info.st_mode & 07777;
  entry.uid = info.st_uid;
  entry.gid = info.st_gid;
  Append(entry);
}

void Journal::ReplaceRecord(const std::string& target, const std::string& replacement) {
  struct stat info;
  JournalEntry entry;
  entry.kind = JournalEntry::kRecord;
  entry.path = Relative(target);
  entry.existed = Examine(target, info);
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
    switch (entry.kind) {
      case JournalEntry::kRecord:
        folders.push_back(DirName(real));
        ListTree(real, 0, files, folders);
        break;
      case JournalEntry::kRemoveDirectory:
        folders.push_back(DirName(real));
        break;
      case JournalEntry::kAttributes:
        folders.push_back(real);
        break;
      case JournalEntry::kCreate:
      case JournalEntry::kSave:
        files.push_back(real);
        folders.push_back(DirName(real));
        break;
    }
  }
  // The files, then the folders, each once: all of it before the folder takes its finished name.
  std::set<std::string> flushed;
  for (const auto* paths : {&files, &folders})
    for (const auto& path : *paths) {
      std::string reason;
      if (!flushed.insert(path).second) continue;
      if (!FlushToDisk(path, reason)) throw Failure(1, reason);
    }
}

void Journal::Commit() {
  // On disk before the backups of what it replaced can go.
  try {
    FlushChanges();
  } catch (const Failure& failure) {
    throw Failure(1, std::string("cannot mark the operation complete: ") + failure.what());
  }
  const std::string finished = FinishedFolder(folder_);
  if (rename(folder_.c_str(), finished.c_str()) != 0)
    throw Failure(1, "cannot mark the operation complete: cannot rename " + folder_ + " to " + finished +
                         ": " + ErrnoText());
  std::string reason;
  if (!FlushToDisk(DirName(folder_), reason)) {
    // Complete, but not so on disk: a power cut could give the folder its staging name back, and the
    // next operation would undo what this one said it had done. It is undone now instead, while it
    // can be, unless the staging name cannot be given back either.
    if (rename(finished.c_str(), folder_.c_str()) == 0)
      throw Failure(1, "cannot mark the operation complete: " + reason);
    Warn("the operation is complete, but not yet so on disk: " + reason);
  }
  folder_ = finished;
  committed_ = true;
  Step();
}

void Journal::RemoveFolder() {
  std::string reason;
  if (!RemoveTree(folder_, reason))
    Warn(CannotRemoveFinished(folder_, reason) + "; the next pkgadd or pkgrm stops until it can remove it");
}

bool Journal::Rollback() {
  if (committed_) return true;
  if (UndoEntries(entries_, folder_) != 0) {
    Warn(folder_ +
         " keeps what could not be undone yet, with its journal; the next pkgadd or pkgrm undoes "
         "it once it can, and stops until then");
    return false;
  }
  std::string finished, reason;
  if (!MarkUndone(folder_, finished, reason)) {
    // Everything is back; the next operation undoes it again, which changes nothing, or deletes it.
    Warn("cannot mark " + folder_ + " as undone: " + reason);
    return true;
  }
  folder_ = finished;
  RemoveFolder();
  return true;
}

void StopBeforeExitForTests() {
  try {
    if (Lookup(FaultSettings(), "stop-before-exit") == "1") raise(SIGSTOP);
  } catch (const Failure&) {
    // An unreadable settings file asks for nothing.
  }
}

}  // namespace standin
