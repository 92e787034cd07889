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

const char kRecordsDir[] = "/var/sadm/pkg/";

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

// Puts the backup `saved` of the folder `backups` in place at `place`, keeping the backup: as a new
// link renamed over what is there (nothing is missing at any moment), or, from another file system,
// as a copy, what is there gone first, since on a full disk the space it takes is what the earlier
// content needs. Either is made under the name `temporary` beside it, which a kill may leave and the
// next undo clears. Throws Failure with the reason when it cannot.
void PutBack(int backups, const std::string& saved, const Place& place, const std::string& temporary) {
  const int directory = place.directory.get();
  const std::string& name = place.name;
  if (unlinkat(directory, temporary.c_str(), 0) != 0 && errno != ENOENT)
    throw Failure(1, "cannot clear " + DirName(place.shown) + "/" + temporary + ": " + ErrnoText());
  // The backup is a link to what stands there: the path never went (a kill between its entry and its
  // removal), or has been put back already. (A rename between two links to one file does nothing.)
  struct stat there, backup;
  const bool present = ExamineAt(directory, name, there, place.shown);
  if (fstatat(backups, saved.c_str(), &backup, AT_SYMLINK_NOFOLLOW) != 0)
    throw Failure(1, "cannot examine its backup: " + ErrnoText());
  if (present && there.st_dev == backup.st_dev && there.st_ino == backup.st_ino) return;
  if (linkat(backups, saved.c_str(), directory, temporary.c_str(), 0) == 0) {
    try {
      if (renameat(directory, temporary.c_str(), directory, name.c_str()) == 0) return;
      // A directory stands there (one the operation made empty, or made itself).
      if (errno != EISDIR && errno != ENOTEMPTY && errno != EEXIST) throw Failure(1, ErrnoText());
      ClearForBackup(directory, name);
      if (renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) throw Failure(1, ErrnoText());
    } catch (const Failure&) {
      unlinkat(directory, temporary.c_str(), 0);
      throw;
    }
    return;
  }
  if (errno != EXDEV && errno != EPERM && errno != EMLINK) throw Failure(1, ErrnoText());
  ClearForBackup(directory, name);
  std::string reason;
  if (!CopyAt(backups, saved, directory, name, temporary, reason)) throw Failure(1, reason);
}

// The settings of etc/standins/faults.conf, with which the tests have the commands killed at chosen
// moments.
KeyValues FaultSettings() {
  std::string content;
  if (!ReadRootFile("/etc/standins/faults.conf", content)) return {};
  return ParseKeyValues(content);
}

long KillAtStep() {
  const std::string value = Lookup(FaultSettings(), "kill-at-journal-step", "0");
  if (!IsDecimal(value, 9))
    throw Failure(1, RootPath("/etc/standins/faults.conf") + ": kill-at-journal-step \"" + value +
                         "\" is not a number");
  return std::stol(value);
}

// Finds `path` of a journal entry as FindPlace does, for a step that `failing` names: a failure to
// reach it, or a path that leads into the package records, throws Failure with `failing` first.
bool Reach(const std::string& path, Place& place, const std::string& failing) {
  try {
    if (!FindPlace(path, place)) return false;
  } catch (const Failure& failure) {
    throw Failure(1, failing + failure.what());
  }
  const std::string refused = LeadsIntoRecords(place);
  if (!refused.empty()) throw Failure(1, failing + refused);
  return true;
}

// Runs `step`, Failure thrown from it carrying `failing` first.
template <typename Step>
auto Failing(const std::string& failing, const Step& step) -> decltype(step()) {
  try {
    return step();
  } catch (const Failure& failure) {
    throw Failure(1, failing + failure.what());
  }
}

// Gives the directory open as `directory` the mode and, as root, the owner of `entry`, where they
// differ; elsewhere owners stay the caller's. Whether it changed anything.
bool GiveBack(int directory, const std::string& shown, const JournalEntry& entry) {
  const bool root = geteuid() == 0;
  return GiveModeAndOwner(directory, shown, root ? entry.uid : static_cast<uid_t>(-1),
                          root ? entry.gid : static_cast<gid_t>(-1), true, entry.mode);
}

// The name a folder takes once nothing in it is to be undone.
std::string FinishedName(const std::string& stage) {
  const std::string rest = StartsWith(stage, ".stage-") ? stage.substr(std::strlen(".stage-")) : stage;
  return ".finished-" + rest;
}

// The undo of one operation's journal, step by step, the latest change first.
class Undoing {
 public:
  explicit Undoing(const OperationFolderPlace& stage) : stage_(stage) {
    try {
      if (!OpenAt(stage.records, stage.name, O_PATH | O_DIRECTORY, folder_, stage.shown))
        folderFailure_ = "cannot open " + stage.shown + ": " + std::strerror(ENOENT);
    } catch (const Failure& failure) {
      folderFailure_ = failure.what();
    }
  }

  void Undo(const JournalEntry& entry) {
    const std::string real = RootPath(entry.path);
    try {
      switch (entry.kind) {
        case JournalEntry::kCreate:
          RemoveCreated(entry, real);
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
      Place place;
      try {
        if (!FindPlace(path, place)) continue;
      } catch (const Failure& failure) {
        reason = failure.what();
      }
      if (reason.empty() && FlushAt(place.directory.get(), place.name, place.shown, reason)) continue;
      Warn("cannot have what the undo changed on disk: " + reason);
      keptPaths_.insert(RootPath(path));
    }
    return keptPaths_.size();
  }

 private:
  int Folder() const {
    if (!folder_.valid()) throw Failure(1, folderFailure_);
    return folder_.get();
  }

  // A path the operation made goes. A directory that now holds files its journal does not name, or
  // that a file system is mounted on, stays.
  void RemoveCreated(const JournalEntry& entry, const std::string& real) {
    const std::string failing = "cannot remove " + real + ", which the operation made: ";
    Place place;
    struct stat info;
    if (!Reach(entry.path, place, failing) || !Failing(failing, [&] { return Examine(place, info); })) return;
    const int directory = place.directory.get();
    if (!S_ISDIR(info.st_mode)) {
      if (unlinkat(directory, place.name.c_str(), 0) != 0 && errno != ENOENT)
        throw Failure(1, failing + ErrnoText());
    } else if (unlinkat(directory, place.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      const int error = errno;
      if (error != ENOTEMPTY && error != EEXIST && error != EBUSY)
        throw Failure(1, failing + ErrnoText(error));
      // A path of its own that could not be removed yet keeps the folder already, and the directory
      // is tried again with it; a directory of its own that stays has been named already.
      for (const auto& kept : keptPaths_)
        if (StartsWith(kept, real + "/")) return;
      const bool named = std::any_of(stayed_.begin(), stayed_.end(), [&real](const std::string& path) {
        return StartsWith(path, real + "/");
      });
      stayed_.insert(real);
      if (!named)
        Warn(real + ", which the operation made, stays: " +
             (error == EBUSY ? "a file system is mounted on it"
                             : "it holds files that its journal does not name"));
      return;
    }
    changed_.insert(DirName(entry.path));
  }

  void PutSavedBack(const JournalEntry& entry, const std::string& real) {
    const std::string saved = entry.backup.substr(std::strlen("backup/"));
    const std::string backup = stage_.shown + "/" + entry.backup;
    const std::string failing = "cannot put back " + real + " from " + backup + ": ";
    if (!backups_.valid()) {
      Failing(failing, [&] {
        if (!OpenAt(Folder(), "backup", O_PATH | O_DIRECTORY, backups_, stage_.shown + "/backup"))
          throw Failure(1, "cannot open " + stage_.shown + "/backup: " + std::strerror(ENOENT));
        return true;
      });
    }
    struct stat info;
    if (!Failing(failing, [&] { return ExamineAt(backups_.get(), saved, info, backup); }))
      throw Failure(1, "cannot put back " + real + ": its backup " + backup + " is missing");
    Place place;
    if (!Reach(entry.path, place, failing))
      throw Failure(1, failing + "the directory that holds it is not there");
    Failing(failing, [&] {
      PutBack(backups_.get(), saved, place, stage_.name + ".undo-" + saved);
      return true;
    });
    changed_.insert(DirName(entry.path));
  }

  // A directory the operation removed is made again, with its mode and owner; one that stands there
  // is given them where they differ (an earlier undo may have made it and been cut short).
  void MakeDirectoryAgain(const JournalEntry& entry, const std::string& real) {
    const std::string failing = "cannot make the directory " + real + " again: ";
    Place place;
    if (!Reach(entry.path, place, failing))
      throw Failure(1, failing + "the directory that holds it is not there");
    struct stat info;
    const int directory = place.directory.get();
    if (Failing(failing, [&] { return Examine(place, info); })) {
      if (!S_ISDIR(info.st_mode)) throw Failure(1, failing + FileKind(info.st_mode) + " stands there");
    } else {
      if (mkdirat(directory, place.name.c_str(), entry.mode) != 0 && errno != EEXIST)
        throw Failure(1, failing + ErrnoText());
      changed_.insert(DirName(entry.path));
    }
    Failing(failing, [&] {
      Descriptor made;
      if (!OpenAt(directory, place.name, O_PATH | O_DIRECTORY, made, real))
        throw Failure(1, "it went again at once");
      if (GiveBack(made.get(), real, entry)) changed_.insert(entry.path);
      return true;
    });
  }

  // A directory the operation kept but gave another mode or owner: gone since, it has nothing to be
  // given; anything else standing there now is not the directory that was journalled.
  void GiveBackModeAndOwner(const JournalEntry& entry, const std::string& real) {
    const std::string failing = "cannot give " + real + " back its mode and owner: ";
    Place place;
    if (!Reach(entry.path, place, failing)) return;
    Failing(failing, [&] {
      Descriptor opened;
      if (!OpenAt(place.directory.get(), place.name, O_PATH, opened, real)) return false;
      struct stat info;
      if (fstat(opened.get(), &info) != 0) throw Failure(1, "cannot examine it: " + ErrnoText());
      if (!S_ISDIR(info.st_mode))
        throw Failure(1, std::string("it is ") + FileKind(info.st_mode) +
                             " now, and only a directory's are given back");
      if (GiveBack(opened.get(), real, entry)) changed_.insert(entry.path);
      return true;
    });
  }

  void PutRecordBack(const JournalEntry& entry, const std::string& real) {
    const std::string inst = BaseName(entry.path);
    const std::string previous = stage_.shown + "/previous";
    const std::string failing = "cannot put back the record " + real + " from " + previous + ": ";
    std::string reason;
    struct stat info;
    const bool saved = Failing(failing, [&] { return ExamineAt(Folder(), "previous", info, previous); });
    if (saved) {
      if (!RemoveTreeAt(stage_.records, inst, real, reason)) throw Failure(1, failing + reason);
      if (renameat(Folder(), "previous", stage_.records, inst.c_str()) != 0)
        throw Failure(1, failing + ErrnoText());
    } else if (!entry.existed) {
      if (!RemoveTreeAt(stage_.records, inst, real, reason))
        throw Failure(1, "cannot remove the record " + real + ", which the operation made: " + reason);
    } else {
      const bool there = Failing("cannot put back the record " + real + ": ",
                                 [&] { return ExamineAt(stage_.records, inst, info, real); });
      // Never moved aside, or put back already: either way the record stands where it was.
      if (!there) throw Failure(1, "cannot put back the record " + real + ": " + previous + " is missing");
    }
    changed_.insert(DirName(entry.path));
  }

  const OperationFolderPlace stage_;
  Descriptor folder_;
  std::string folderFailure_;
  Descriptor backups_;
  // The paths of the installed system whose entries, or whose mode or owner, it changed, to be flushed.
  std::set<std::string> changed_;
  // The paths of the steps it could not do, and the directories it made that stay.
  std::set<std::string> keptPaths_;
  std::set<std::string> stayed_;
};

// Every directory and file of the tree `name` of `directory` (a package record), as paths of the
// installed system under `path`, folders after what they hold.
void ListTree(int directory, const std::string& name, const std::string& path, int depth,
              std::vector<std::string>& files, std::vector<std::string>& folders) {
  struct stat info;
  if (depth > 16 || !ExamineAt(directory, name, info, RootPath(path))) return;
  if (!S_ISDIR(info.st_mode)) {
    files.push_back(path);
    return;
  }
  Descriptor folder;
  if (!OpenAt(directory, name, O_PATH | O_DIRECTORY, folder, RootPath(path))) return;
  for (const auto& entry : ListDirectoryAt(folder.get(), RootPath(path)))
    ListTree(folder.get(), entry, path + "/" + entry, depth + 1, files, folders);
  folders.push_back(path);
}

}  // namespace

std::string CannotRemoveFinished(const std::string& folder, const std::string& reason) {
  return "cannot remove " + folder + ", left by a package operation that has ended: " + reason;
}

std::string RefusedEntry(const JournalEntry& entry) {
  const JournalEntry::Kind kind = entry.kind;
  if (kind != JournalEntry::kCreate && kind != JournalEntry::kSave &&
      kind != JournalEntry::kRemoveDirectory && kind != JournalEntry::kAttributes &&
      kind != JournalEntry::kRecord)
    return "unknown change " + std::to_string(static_cast<int>(kind));
  // What its line does not carry would not read back.
  const bool modeAndOwner = kind == JournalEntry::kRemoveDirectory || kind == JournalEntry::kAttributes;
  if ((kind != JournalEntry::kSave && !entry.backup.empty()) ||
      (!modeAndOwner && (entry.mode != 0 || entry.uid != 0 || entry.gid != 0)) ||
      (kind != JournalEntry::kRecord && entry.existed))
    return "a field its kind of change does not carry";
  const std::string path = "\"" + Escape(entry.path).substr(0, 256) + "\"";
  // Only a change of mode and owner may name the root itself, which no operation makes or removes.
  if (!IsPlainAbsolutePath(entry.path) || (entry.path == "/" && kind != JournalEntry::kAttributes))
    return "bad path " + path;
  switch (kind) {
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
      return "record " + Escape(entry.path) + (entry.existed ? " 1" : " 0");
  }
  throw Failure(1, "cannot write a journal line for change " + std::to_string(static_cast<int>(entry.kind)));
}

size_t UndoEntries(const std::vector<JournalEntry>& entries, const OperationFolderPlace& stage) {
  Undoing undoing(stage);
  for (size_t i = entries.size(); i-- > 0;) undoing.Undo(entries[i]);
  return undoing.Finish();
}

bool MarkUndone(const OperationFolderPlace& stage, OperationFolderPlace& finished, std::string& reason) {
  try {
    if (Lookup(FaultSettings(), "kill-before-finishing") == "1") kill(getpid(), SIGKILL);
  } catch (const Failure& failure) {
    reason = failure.what();
    return false;
  }
  finished.records = stage.records;
  finished.name = FinishedName(stage.name);
  finished.shown = DirName(stage.shown) + "/" + finished.name;
  if (renameat(stage.records, stage.name.c_str(), stage.records, finished.name.c_str()) != 0) {
    reason = "cannot rename it to " + finished.shown + ": " + ErrnoText();
    return false;
  }
  // Kept whole until the new name is on disk: deleted under a name a power cut could give back, it
  // would be found half gone.
  std::string flushing;
  if (FlushAt(stage.records, ".", DirName(stage.shown), flushing)) return true;
  reason = "its new name " + finished.shown + " cannot be had on disk, so it stays: " + flushing;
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
  records_ = MakeDirectories("/var/sadm/pkg");
  folder_.records = records_.get();
  folder_.name = OperationFolderName(own);
  folder_.shown = PackageRecordsDir() + "/" + folder_.name;
  if (mkdirat(records_.get(), folder_.name.c_str(), 0755) != 0)
    throw Failure(1, "cannot create the staging folder " + folder_.shown + ": " + ErrnoText());
  std::string failure, reason;
  const std::string journal = folder_.shown + "/journal";
  try {
    if (!OpenAt(records_.get(), folder_.name, O_PATH | O_DIRECTORY, stage_, folder_.shown))
      failure = "cannot open " + folder_.shown + ": " + std::strerror(ENOENT);
    else if (mkdirat(stage_.get(), "backup", 0755) != 0)
      failure = "cannot create " + folder_.shown + "/backup: " + ErrnoText();
    else if (!OpenAt(stage_.get(), "backup", O_PATH | O_DIRECTORY, backups_, folder_.shown + "/backup"))
      failure = "cannot open " + folder_.shown + "/backup: " + std::strerror(ENOENT);
    else if (!(journal_ =
                   Descriptor(openat(stage_.get(), "journal",
                                     O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600)))
                  .valid())
      failure = "cannot create " + journal + ": " + ErrnoText();
    else if (!FlushAt(stage_.get(), ".", folder_.shown, reason) ||
             !FlushAt(records_.get(), ".", PackageRecordsDir(), reason))
      // The folder and its journal are on disk before anything they will tell of.
      failure = "cannot begin the operation: " + reason;
  } catch (const Failure& opening) {
    failure = opening.what();
  }
  if (failure.empty()) return;
  // Nothing was changed yet: the folder goes, or, should it stay, the next operation finds it empty.
  journal_ = Descriptor();
  backups_ = Descriptor();
  stage_ = Descriptor();
  RemoveTreeAt(records_.get(), folder_.name, folder_.shown, reason);
  throw Failure(1, failure);
}

Journal::~Journal() = default;

void Journal::Step() {
  if (killAt_ != 0 && ++steps_ == killAt_) kill(getpid(), SIGKILL);
}

void Journal::Append(const JournalEntry& entry) {
  Step();
  const std::string journal = folder_.shown + "/journal";
  if (broken_) throw Failure(1, "cannot write " + journal + ": an earlier write of it failed");
  // The next operation could not read it back, nor so undo what follows.
  const std::string line = JournalLine(entry);
  // The next operation reads no more than this of a journal it finds.
  if (written_ + line.size() > kJournalLimitBytes)
    throw Failure(1, "cannot write " + journal + ": the operation changes more than a journal of " +
                         std::to_string(kJournalLimitBytes) + " bytes can hold");
  if (!WriteAll(journal_.get(), line) || fsync(journal_.get()) != 0) {
    broken_ = true;
    throw Failure(1, "cannot write " + journal + ": " + ErrnoText());
  }
  written_ += line.size();
  entries_.push_back(entry);
  if (entry.kind == JournalEntry::kCreate || entry.kind == JournalEntry::kSave) entered_.insert(entry.path);
  if (entry.kind == JournalEntry::kAttributes) keptModes_.insert(entry.path);
  Step();
}

void Journal::Created(const Place& place) {
  JournalEntry entry;
  entry.kind = JournalEntry::kCreate;
  entry.path = place.path;
  if (entered_.count(entry.path) != 0) return;
  Append(entry);
}

void Journal::Save(const Place& place, bool keepInPlace) {
  struct stat info;
  const bool exists = Examine(place, info);
  if (exists && S_ISDIR(info.st_mode)) throw Failure(1, "cannot replace the directory " + place.shown);
  const int directory = place.directory.get();
  const char* name = place.name.c_str();
  JournalEntry entry;
  entry.kind = JournalEntry::kSave;
  entry.path = place.path;
  if (entered_.count(entry.path) != 0) {
    // Its first entry tells how it was before this operation; what stands there now is the
    // operation's own.
    if (exists && !keepInPlace && unlinkat(directory, name, 0) != 0 && errno != ENOENT)
      throw Failure(1, "cannot move " + place.shown + " aside: " + ErrnoText());
    return;
  }
  if (!exists) {
    Created(place);
    return;
  }
  const std::string number = std::to_string(++counter_);
  entry.backup = "backup/" + number;
  // The backup is whole under its name, and that name on disk, before the entry names it; the path
  // goes only after the entry.
  std::string reason;
  const bool moving = !keepInPlace || !S_ISREG(info.st_mode);
  const std::string temporary = number + ".copy";
  if (!(moving ? LinkOrCopyAt(directory, place.name, backups_.get(), number, temporary, reason)
               : CopyAt(directory, place.name, backups_.get(), number, temporary, reason)) ||
      !FlushAt(backups_.get(), ".", folder_.shown + "/backup", reason))
    throw Failure(1,
                  std::string(moving ? "cannot move " : "cannot copy ") + place.shown + " aside: " + reason);
  Append(entry);
  if (moving && unlinkat(directory, name, 0) != 0)
    throw Failure(1, "cannot move " + place.shown + " aside: " + ErrnoText());
  Step();
}

bool Journal::RemoveDirectory(const Place& place) {
  struct stat info;
  if (!Examine(place, info) || !S_ISDIR(info.st_mode)) return false;
  JournalEntry entry;
  entry.kind = JournalEntry::kRemoveDirectory;
  entry.path = place.path;
  entry.mode = info.st_mode & 07777;
  entry.uid = info.st_uid;
  entry.gid = info.st_gid;
  Append(entry);
  if (unlinkat(place.directory.get(), place.name.c_str(), AT_REMOVEDIR) != 0) {
    // One that holds what is not the package's, or on which a file system is mounted, stays: undoing
    // finds it as it was.
    if (errno == ENOTEMPTY || errno == EEXIST || errno == EBUSY) return false;
    if (errno != ENOENT) throw Failure(1, "cannot remove the directory " + place.shown + ": " + ErrnoText());
  }
  Step();
  return true;
}

void Journal::KeepModeAndOwner(const Place& place, int directory) {
  JournalEntry entry;
  entry.kind = JournalEntry::kAttributes;
  entry.path = place.path;
  if (entered_.count(entry.path) != 0 || keptModes_.count(entry.path) != 0) return;
  struct stat info;
  if (fstat(directory, &info) != 0) throw Failure(1, "cannot examine " + place.shown + ": " + ErrnoText());
  if (!S_ISDIR(info.st_mode))
    throw Failure(1, "cannot keep the mode and owner of " + place.shown + ": it is " +
                         FileKind(info.st_mode) + ", and only a directory's are kept");
  entry.mode = info.st_mode & 07777;
  entry.uid = info.st_uid;
  entry.gid = info.st_gid;
  Append(entry);
}

void Journal::ReplaceRecord(const std::string& inst, const std::string& replacement) {
  const std::string target = PackageRecordsDir() + "/" + inst;
  struct stat info;
  JournalEntry entry;
  entry.kind = JournalEntry::kRecord;
  entry.path = kRecordsDir + inst;
  entry.existed = ExamineAt(records_.get(), inst, info, target);
  Append(entry);
  if (entry.existed && renameat(records_.get(), inst.c_str(), stage_.get(), "previous") != 0)
    throw Failure(
        1, std::string(replacement.empty() ? "cannot remove the record " : "cannot replace the record ") +
               target + ": " + ErrnoText());
  if (!replacement.empty() && renameat(stage_.get(), replacement.c_str(), records_.get(), inst.c_str()) != 0)
    throw Failure(1, "cannot write the record " + target + ": " + ErrnoText());
  Step();
}

void Journal::FlushChanges() const {
  std::vector<std::string> files, folders;
  for (const auto& entry : entries_) {
    switch (entry.kind) {
      case JournalEntry::kRecord:
        folders.push_back(DirName(entry.path));
        ListTree(records_.get(), BaseName(entry.path), entry.path, 0, files, folders);
        break;
      case JournalEntry::kRemoveDirectory:
        folders.push_back(DirName(entry.path));
        break;
      case JournalEntry::kAttributes:
        folders.push_back(entry.path);
        break;
      case JournalEntry::kCreate:
      case JournalEntry::kSave:
        files.push_back(entry.path);
        folders.push_back(DirName(entry.path));
        break;
    }
  }
  // The files, then the folders, each once: all of it before the folder takes its finished name.
  std::set<std::string> flushed;
  for (const auto* paths : {&files, &folders})
    for (const auto& path : *paths) {
      if (!flushed.insert(path).second) continue;
      Place place;
      if (!FindPlace(path, place)) continue;
      std::string reason;
      if (!FlushAt(place.directory.get(), place.name, place.shown, reason)) throw Failure(1, reason);
    }
}

void Journal::Commit() {
  // On disk before the backups of what it replaced can go.
  try {
    FlushChanges();
  } catch (const Failure& failure) {
    throw Failure(1, std::string("cannot mark the operation complete: ") + failure.what());
  }
  const int records = records_.get();
  const std::string finished = FinishedName(folder_.name);
  const std::string shown = PackageRecordsDir() + "/" + finished;
  if (renameat(records, folder_.name.c_str(), records, finished.c_str()) != 0)
    throw Failure(1, "cannot mark the operation complete: cannot rename " + folder_.shown + " to " + shown +
                         ": " + ErrnoText());
  std::string reason;
  if (!FlushAt(records, ".", PackageRecordsDir(), reason)) {
    // Complete, but not so on disk: a power cut could give the folder its staging name back, and the
    // next operation would undo what this one said it had done. It is undone now instead, while it
    // can be, unless the staging name cannot be given back either.
    if (renameat(records, finished.c_str(), records, folder_.name.c_str()) == 0)
      throw Failure(1, "cannot mark the operation complete: " + reason);
    Warn("the operation is complete, but not yet so on disk: " + reason);
  }
  folder_.name = finished;
  folder_.shown = shown;
  committed_ = true;
  Step();
}

void Journal::RemoveFolder() {
  std::string reason;
  if (!RemoveTreeAt(records_.get(), folder_.name, folder_.shown, reason))
    Warn(CannotRemoveFinished(folder_.shown, reason) +
         "; the next pkgadd or pkgrm stops until it can remove it");
}

bool Journal::Rollback() {
  if (committed_) return true;
  if (UndoEntries(entries_, folder_) != 0) {
    Warn(folder_.shown +
         " keeps what could not be undone yet, with its journal; the next pkgadd or pkgrm undoes "
         "it once it can, and stops until then");
    return false;
  }
  OperationFolderPlace finished;
  std::string reason;
  if (!MarkUndone(folder_, finished, reason)) {
    // Everything is back; the next operation undoes it again, which changes nothing, or deletes it.
    Warn("cannot mark " + folder_.shown + " as undone: " + reason);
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
