#pragma once

// The journal of a package operation and its staging folder: each change the operation makes on disk is
// written down (journal_format.h) before it is made, so that the operation can be undone
// (journal_undo.h) when a later step fails, when a signal (or a broken output pipe) interrupts it, or,
// should it be killed, by the next package operation.
//
// The staging folder is "<root>/var/sadm/pkg/.stage-<pkginst>-<pid>-<start>", named after the process
// that owns it as the package database's lock names its holder: by its id and its start time, so that a
// later process given the same id is not taken for the owner. Each line is on disk (fsync) before its
// change is made, and a backup is whole on disk, under its name, before its line is written: a save
// entry never points at a missing or half backup. A path gets one create or save entry at most, the
// first, which tells how it was before the operation (and then no attr entry: the backup keeps its mode
// and owner). A change the journal could not hold is not made. Once an operation is complete, and what
// it installed and the folders it changed are on disk, or once it is undone whole, its folder is renamed
// "<root>/var/sadm/pkg/.finished-<pkginst>-<pid>-<start>" (on disk before anything else happens) and
// then deleted.

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "beneath_root.h"
#include "journal_format.h"
#include "journal_undo.h"

namespace standin {

// The attr entry that keeps the mode and owner of `path`, the directory open as `directory` (O_PATH will
// do); `shown` names it in messages. Throws Failure (status 1) for anything but a directory: only a
// directory's mode and owner are journalled and given back.
JournalEntry ModeAndOwnerEntry(const std::string& path, int directory, const std::string& shown);

// The journal of one package operation, with its staging folder. Paths are those of the installed
// system, as FindPlace found them.
class Journal {
 public:
  // Makes the staging folder of `inst` for this process, which must not exist yet, and its empty
  // journal.
  explicit Journal(const std::string& inst);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // The staging folder; once the operation is complete, its finished folder.
  const std::string& Folder() const { return folder_.shown; }
  // The staging folder, open (O_PATH), for what the operation stages in it.
  int FolderDescriptor() const { return stage_.get(); }
  // To be called before `place` is made new: undoing removes it.
  void Created(const Place& place);
  // Takes an existing non-directory out of the way (or, when a class-action script must still see
  // it, leaves it in place) so that undoing puts it back; a path that does not exist counts as
  // created. A path created or saved earlier by this operation only goes out of the way again.
  void Save(const Place& place, bool keepInPlace);
  // Removes `place` when it is an empty directory, so that undoing makes it again with its mode and
  // owner; false when it is not there, not a directory, not empty or a mount point.
  bool RemoveDirectory(const Place& place);
  // To be called before the mode or owner of the directory `place`, open as `directory`, changes:
  // undoing gives it back the ones it has now. A path this operation made, or took out of the way,
  // needs none; anything but a directory is refused.
  void KeepModeAndOwner(const Place& place, int directory);
  // Moves the package record of `inst`, when there is one, aside to PreviousRecord(), and then, unless
  // `replacement` is empty, renames the folder `replacement` of the staging folder to the record.
  void ReplaceRecord(const std::string& inst, const std::string& replacement);
  std::string PreviousRecord() const { return folder_.shown + "/previous"; }
  // The operation is complete: what it made or replaced and then every folder it changed are flushed
  // to disk, and the folder takes its finished name, on disk too, so that nothing is undone any more.
  // Throws when a flush fails, the operation still to be undone.
  void Commit();
  // After Commit: deletes the finished folder. What cannot be deleted is named on standard error; the
  // next operation stops until it can delete it.
  void RemoveFolder();
  // Undoes every change, the latest first, and deletes the staging folder. What cannot be undone yet
  // is named on standard error and kept, with the staging folder and its journal, for the next
  // operation; the result is then false.
  bool Rollback();

 private:
  void Append(const JournalEntry& entry);
  void FlushChanges() const;
  // A moment at which the tests may have the command killed (test_hooks.h).
  void Step();

  Descriptor records_;
  OperationFolderPlace folder_;
  Descriptor stage_;
  Descriptor backups_;
  Descriptor journal_;
  // A write of the journal failed: a cut line may end it, after which nothing can be appended.
  bool broken_ = false;
  bool committed_ = false;
  int counter_ = 0;
  size_t written_ = 0;
  std::vector<JournalEntry> entries_;
  // The paths with a create or save entry, which get no second one, and those with an attr entry.
  std::set<std::string> entered_;
  std::set<std::string> keptModes_;
  long steps_ = 0;
  long killAt_ = 0;
};

}  // namespace standin
