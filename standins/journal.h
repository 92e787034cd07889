#pragma once

// What a package operation changes on disk, written down in its staging folder before each change is
// made, so that the operation can be undone when a later step fails, when a signal (or a broken
// output pipe) interrupts it, or, should it be killed, by the next package operation.
//
// The staging folder is "<root>/var/sadm/pkg/.stage-<pkginst>-<pid>-<start>", named after the
// process that owns it as the package database's lock names its holder: by its id and its start
// time, so that a later process given the same id is not taken for the owner. Its journal is the
// file "journal", one line per change:
//   create <path>                    a path made new: undoing removes it
//   save <path> backup/<n>           the earlier <path> waits in the staging folder as backup/<n>
//   rmdir <path> <mode> <uid> <gid>  a removed directory, made again with these (the mode in octal)
//   attr <path> <mode> <uid> <gid>   a directory kept whose mode or owner changed: undoing gives it
//                                    these back, to a directory only (the only entry that may name
//                                    "/", the root itself)
//   record <path> <0|1>              a package record replaced or removed; the earlier one (1: there
//                                    was one) waits in the staging folder as "previous"
// Paths are those of the installed system (without the system root), with '%', blanks and control
// characters written as %XX. Each line is on disk (fsync) before its change is made, and a backup is
// whole on disk, under its name, before its line is written: a save entry never points at a missing
// or half backup. A last line without its line feed, cut by a kill, is read as absent: its change
// was never begun. A path gets one create or save entry at most, the first, which tells how it was
// before the operation (and then no attr entry: the backup keeps its mode and owner). The writer
// holds every entry to the rules the reader holds its lines to, so a journal that a kill leaves can
// always be read back: a change it could not journal is not made.
//
// Undoing puts the backups back as new links or copies, so that each stays until the folder goes,
// and an undo cut short can be run again from the start. A step it cannot do yet (a backup it cannot
// put back, a path or record the operation made that it cannot remove, a directory it cannot make
// again, a mode it cannot give back, a flush that fails, a path behind a link out of the root) is named
// on standard error and keeps the folder for the next operation. A mode or owner is changed only where
// it differs from the one given back. A directory the operation made that now holds files its journal
// does not name (a file a package script wrote there, a package installed into it) is not the
// operation's alone, nor is one a file system is mounted on: it stays, with a warning, and the undo
// goes on. Once an operation is complete, and what it
// installed and the folders it changed are on disk, or once it is undone whole, its folder is renamed
// "<root>/var/sadm/pkg/.finished-<pkginst>-<pid>-<start>" (on disk before anything else happens) and
// then deleted: a finished folder is only ever deleted, never undone again.

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "beneath_root.h"

namespace standin {

struct JournalEntry {
  enum Kind { kCreate, kSave, kRemoveDirectory, kRecord, kAttributes };
  Kind kind = kCreate;
  std::string path;
  // kSave: where the earlier path waits, relative to the staging folder.
  std::string backup;
  // kRemoveDirectory, kAttributes.
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  // kRecord: whether there was a record, which then waits as "previous".
  bool existed = false;

  bool operator==(const JournalEntry& other) const;
};

// The largest journal a package operation writes, and so the most the next one reads of a journal it
// finds.
constexpr size_t kJournalLimitBytes = 64u << 20;

// The entries of a journal's text, a cut last line left out. Throws Failure (status 1) naming the
// line for a whole line it cannot read, which includes every entry that RefusedEntry refuses.
std::vector<JournalEntry> ParseJournal(const std::string& text);
// One line of the journal, without its line feed.
std::string FormatJournalEntry(const JournalEntry& entry);
// Why the reader refuses `entry`, or "" when its line reads back to it: a kind other than the five, a
// field its kind does not write (set to anything but its default), a path that is not a plain absolute
// path below "/" (no "..", no empty or "." part, no NUL; "/" itself only in an attr entry), a backup
// that is not "backup/<n>", a mode beyond 07777, a record entry whose path is not a record under
// /var/sadm/pkg.
std::string RefusedEntry(const JournalEntry& entry);
// The line the writer writes for `entry`, with its line feed; throws Failure (status 1) when the
// reader would refuse it.
std::string JournalLine(const JournalEntry& entry);

// An operation's folder: the records folder it lies in (open), its name there, and its path for
// messages.
struct OperationFolderPlace {
  int records = -1;
  std::string name;
  std::string shown;
};

// Undoes `entries` (in the order they were made) of the operation staged in `stage`, the latest
// first. Each undo finds out on disk whether its change was made and keeps every backup, so a journal
// whose undo was cut short, or could not do every step, is undone again from its start. Every path is
// reached from the system root and never through a link out of it: a step behind such a link, or
// leading into the package records, cannot be done. Returns how many steps could not be done yet, each
// named on standard error. What it put back is on disk when it returns.
size_t UndoEntries(const std::vector<JournalEntry>& entries, const OperationFolderPlace& stage);
// What a command says of the finished folder `folder` that it cannot remove, for `reason`.
std::string CannotRemoveFinished(const std::string& folder, const std::string& reason);
// Renames the staging folder `stage`, undone whole, to its finished name, which `finished` then names;
// false with `reason` when it cannot, or when the new name cannot be flushed to disk: the folder, under
// whichever name, must then stay until the next operation, since a power cut could bring the staging
// name back. With "kill-before-finishing=1" in etc/standins/faults.conf the tests have the command
// killed just before, as a kill would cut an undo that has put everything back.
bool MarkUndone(const OperationFolderPlace& stage, OperationFolderPlace& finished, std::string& reason);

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
  // A moment at which the tests may have the command killed (etc/standins/faults.conf).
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

// With "stop-before-exit=1" in etc/standins/faults.conf, pkgadd and pkgrm stop themselves (SIGSTOP)
// once they have let go of the package database, just before they exit: the tests hold an operation
// that ends where the next one can already begin.
void StopBeforeExitForTests();

}  // namespace standin
