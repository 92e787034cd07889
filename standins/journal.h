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
//   record <path> <0|1>              a package record replaced or removed; the earlier one (1: there
//                                    was one) waits in the staging folder as "previous"
// Paths are those of the installed system (without the system root), with '%', blanks and control
// characters written as %XX. Each line is on disk (fsync) before its change is made, and a backup is
// whole on disk, under its name, before its line is written: a save entry never points at a missing
// or half backup. A last line without its line feed, cut by a kill, is read as absent: its change
// was never begun. A path gets one entry at most, the first, which tells how it was before the
// operation. The writer holds every entry to the rules the reader holds its lines to, so a journal
// that a kill leaves can always be read back: a change it could not journal is not made.
//
// Undoing puts the backups back as new links or copies, so that each stays until the folder goes,
// and an undo cut short can be run again from the start. A step it cannot do (a backup it cannot put
// back, a path or record the operation made that it cannot remove, a directory it cannot make again)
// is named on standard error and keeps the folder for the next operation. Once an operation is
// complete, and what it installed and the folders it changed are on disk, or once it is undone whole,
// its folder is renamed "<root>/var/sadm/pkg/.finished-<pkginst>-<pid>-<start>" (on disk before
// anything else happens) and then deleted: a finished folder is only ever deleted, never undone again.

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

namespace standin {

struct JournalEntry {
  enum Kind { kCreate, kSave, kRemoveDirectory, kRecord };
  Kind kind = kCreate;
  std::string path;
  // kSave: where the earlier path waits, relative to the staging folder.
  std::string backup;
  // kRemoveDirectory.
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
// line for a whole line it cannot read, and for an entry that RefusedEntry refuses.
std::vector<JournalEntry> ParseJournal(const std::string& text);
// One line of the journal, without its line feed.
std::string FormatJournalEntry(const JournalEntry& entry);
// Why the reader refuses `entry`, or "" when its line reads back to it: a path that is not a plain
// absolute path below "/" (no "..", no empty or "." part, no NUL), a backup that is not
// "backup/<n>", a record entry whose path is not a record under /var/sadm/pkg.
std::string RefusedEntry(const JournalEntry& entry);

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
// The order in which the folders of operations that were cut short are undone: the innermost
// first, since an operation that a package script started starts after the one that runs the
// script. By the owners' start times, the latest first; within one clock tick, the latest process
// id first in the order the kernel gives ids out, which wraps after `pidMax`; the folders that name
// no owner last, in the order given. Returns indexes into `folders`.
std::vector<size_t> InnermostFirst(const std::vector<OperationFolder>& folders, pid_t pidMax);

// The journal of one package operation, with its staging folder. Paths are given as the command
// sees them, under the system root.
class Journal {
 public:
  // Makes the staging folder of `inst` for this process, which must not exist yet, and its empty
  // journal.
  explicit Journal(const std::string& inst);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // The staging folder; once the operation is complete, its finished folder.
  const std::string& Folder() const { return folder_; }
  // To be called before `path` is made new: undoing removes it.
  void Created(const std::string& path);
  // Takes an existing non-directory out of the way (or, when a class-action script must still see
  // it, leaves it in place) so that undoing puts it back; a path that does not exist counts as
  // created. A path created or saved earlier by this operation only goes out of the way again.
  void Save(const std::string& path, bool keepInPlace);
  // Removes `path` when it is an empty directory, so that undoing makes it again with its mode and
  // owner; false when it is not there, not a directory or not empty.
  bool RemoveDirectory(const std::string& path);
  // Moves the package record `target`, when there is one, aside to PreviousRecord(), and then, unless
  // `replacement` is empty, renames the folder `replacement` to `target`.
  void ReplaceRecord(const std::string& target, const std::string& replacement);
  std::string PreviousRecord() const { return folder_ + "/previous"; }
  // The operation is complete: what it made or replaced and then every folder it changed are flushed
  // to disk, and the folder takes its finished name, so that nothing is undone any more. Throws when
  // a flush fails, the operation still to be undone.
  void Commit();
  // After Commit: deletes the finished folder. What cannot be deleted is named on standard error; the
  // next operation stops until it can delete it.
  void RemoveFolder();
  // Undoes every change, the latest first, and deletes the staging folder. What cannot be put back is
  // named on standard error and kept, with the staging folder and its journal, for the next
  // operation; the result is then false.
  bool Rollback();

 private:
  void Append(const JournalEntry& entry);
  void FlushChanges() const;
  // A moment at which the tests may have the command killed (etc/standins/faults.conf).
  void Step();
  std::string Relative(const std::string& path) const;

  std::string folder_;
  int fd_ = -1;
  // A write of the journal failed: a cut line may end it, after which nothing can be appended.
  bool broken_ = false;
  bool committed_ = false;
  int counter_ = 0;
  size_t written_ = 0;
  std::vector<JournalEntry> entries_;
  // The paths with an entry, which get no second one.
  std::set<std::string> entered_;
  long steps_ = 0;
  long killAt_ = 0;
};

// Undoes the operation that left the staging folder `stage` (one that was killed, or whose undo
// could not put everything back) and then deletes the folder. The process that owns it, should it
// still run (on its way out, or started by a package script that has ended), is waited for first, up
// to LockWaitSeconds(). When it runs on, when something cannot be undone yet, or the journal cannot
// be read (a journal must be a regular file of kJournalLimitBytes at most, and may be missing only
// from a folder that holds no backups), it throws Failure (status 1) naming the folder, which stays
// whole. A signal caught while it waits ends the command.
void UndoLeftover(const std::string& stage);
// Deletes the finished folder `folder`, its owner waited for as UndoLeftover waits; throws Failure
// (status 1) naming it when it cannot.
void RemoveFinished(const std::string& folder);

// With "stop-before-exit=1" in etc/standins/faults.conf, pkgadd and pkgrm stop themselves (SIGSTOP)
// once they have let go of the package database, just before they exit: the tests hold an operation
// that ends where the next one can already begin.
void StopBeforeExitForTests();

}  // namespace standin
