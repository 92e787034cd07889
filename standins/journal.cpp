#include "journal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "copy_at.h"
#include "failure.h"
#include "files.h"
#include "flush_at.h"
#include "installed_packages.h"
#include "journal_undo.h"
#include "leftover_operations.h"
#include "operations_at.h"
#include "paths.h"
#include "processes.h"
#include "system_root.h"
#include "test_hooks.h"

namespace standin {

namespace {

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

JournalEntry ModeAndOwnerEntry(const std::string& path, int directory, const std::string& shown) {
  struct stat info;
  if (fstat(directory, &info) != 0) throw Failure(1, "cannot examine " + shown + ": " + ErrnoText());
  if (!S_ISDIR(info.st_mode))
    throw Failure(1, "cannot keep the mode and owner of " + shown + ": it is " + FileKind(info.st_mode) +
                         ", and only a directory's are kept");
  JournalEntry entry;
  entry.kind = JournalEntry::kAttributes;
  entry.path = path;
  entry.mode = info.st_mode & 07777;
  entry.uid = info.st_uid;
  entry.gid = info.st_gid;
  return entry;
}

Journal::Journal(const std::string& inst) {
  killAt_ = KillAtJournalStep();
  OperationFolder own;
  own.inst = inst;
  own.owned = true;
  own.pid = getpid();
  own.start = StartTimeOf(own.pid);
  if (own.start == 0)
    throw Failure(1, "cannot name the staging folder of " + inst +
                         ": the start time of this process cannot be read from /proc/" +
                         std::to_string(own.pid) + "/stat");
  records_ = MakeDirectories(kPackageRecords);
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
  if (entered_.count(place.path) != 0 || keptModes_.count(place.path) != 0) return;
  Append(ModeAndOwnerEntry(place.path, directory, place.shown));
}

void Journal::ReplaceRecord(const std::string& inst, const std::string& replacement) {
  const std::string target = PackageRecordsDir() + "/" + inst;
  struct stat info;
  JournalEntry entry;
  entry.kind = JournalEntry::kRecord;
  entry.path = std::string(kPackageRecords) + "/" + inst;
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

}  // namespace standin
