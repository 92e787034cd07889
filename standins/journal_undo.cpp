#include "journal_undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "copy_at.h"
#include "failure.h"
#include "files.h"
#include "flush_at.h"
#include "operations_at.h"
#include "package_paths.h"
#include "paths.h"
#include "system_root.h"
#include "test_hooks.h"
#include "text.h"

namespace standin {

namespace {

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

// Runs `step`, Failure thrown from it carrying `failing` first.
template <typename Step>
auto Failing(const std::string& failing, const Step& step) -> decltype(step()) {
  try {
    return step();
  } catch (const Failure& failure) {
    throw Failure(1, failing + failure.what());
  }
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
    if (!Failing(failing, [&] { return FindPackagePlace(entry.path, place, ""); }) ||
        !Failing(failing, [&] { return Examine(place, info); }))
      return;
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
    if (!Failing(failing, [&] { return FindPackagePlace(entry.path, place, ""); }))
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
    if (!Failing(failing, [&] { return FindPackagePlace(entry.path, place, ""); }))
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
      if (TakeOnModeAndOwner(made.get(), real, entry.mode, entry.uid, entry.gid)) changed_.insert(entry.path);
      return true;
    });
  }

  // A directory the operation kept but gave another mode or owner: gone since, it has nothing to be
  // given; anything else standing there now is not the directory that was journalled.
  void GiveBackModeAndOwner(const JournalEntry& entry, const std::string& real) {
    const std::string failing = "cannot give " + real + " back its mode and owner: ";
    Place place;
    if (!Failing(failing, [&] { return FindPackagePlace(entry.path, place, ""); })) return;
    Failing(failing, [&] {
      Descriptor opened;
      if (!OpenAt(place.directory.get(), place.name, O_PATH, opened, real)) return false;
      struct stat info;
      if (fstat(opened.get(), &info) != 0) throw Failure(1, "cannot examine it: " + ErrnoText());
      if (!S_ISDIR(info.st_mode))
        throw Failure(1, std::string("it is ") + FileKind(info.st_mode) +
                             " now, and only a directory's are given back");
      if (TakeOnModeAndOwner(opened.get(), real, entry.mode, entry.uid, entry.gid))
        changed_.insert(entry.path);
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

}  // namespace

std::string CannotRemoveFinished(const std::string& folder, const std::string& reason) {
  return "cannot remove " + folder + ", left by a package operation that has ended: " + reason;
}

std::string FinishedName(const std::string& stage) {
  const std::string rest = StartsWith(stage, ".stage-") ? stage.substr(std::strlen(".stage-")) : stage;
  return ".finished-" + rest;
}

size_t UndoEntries(const std::vector<JournalEntry>& entries, const OperationFolderPlace& stage) {
  Undoing undoing(stage);
  for (size_t i = entries.size(); i-- > 0;) undoing.Undo(entries[i]);
  return undoing.Finish();
}

bool MarkUndone(const OperationFolderPlace& stage, OperationFolderPlace& finished, std::string& reason) {
  KillBeforeFinishingForTests();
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

}  // namespace standin
