#pragma once

// What a package operation changes on disk, written down in its staging folder before each change is
// made, so that the operation can be undone when a later step fails, when a signal (or a broken
// output pipe) interrupts it, or, should it be killed, by the next package operation.
//
// The journal is the file "journal" of the staging folder, one line per change:
//   create <path>                    a path made new: undoing removes it
//   save <path> backup/<n>           the earlier <path> waits in the staging folder as backup/<n>
//   rmdir <path> <mode> <uid> <gid>  a removed directory, made again with these (the mode in octal)
//   record <path> <0|1>              a package record replaced or removed; the earlier one (1: there
//                                    was one) waits in the staging folder as "previous"
// Paths are those of the installed system (without the system root), with '%', blanks and control
// characters written as %XX. Each line is on disk (fsync) before its change is made, and a backup
// is whole before the original goes (a copy is flushed to disk and then renamed into place), so an
// entry never points at half a file. A last line without its line feed, cut by a kill, is read as
// absent: its change was never begun. The operation's end deletes the journal: from then on the
// operation is complete, and a staging folder without a journal holds nothing to undo.

#include <sys/types.h>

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

// The entries of a journal's text, a cut last line left out. Throws Failure (status 1) naming the
// line for a whole line it cannot read, and for a path that is not a plain absolute path (no "..",
// no empty or "." part) or, in a record entry, not a record under /var/sadm/pkg.
std::vector<JournalEntry> ParseJournal(const std::string& text);
// One line of the journal, without its line feed.
std::string FormatJournalEntry(const JournalEntry& entry);

// The journal of one package operation, with its staging folder. Paths are given as the command
// sees them, under the system root.
class Journal {
 public:
  // Makes the staging folder `stage`, which must not exist yet, and its empty journal.
  explicit Journal(std::string stage);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // To be called before `path` is made new: undoing removes it.
  void Created(const std::string& path);
  // Takes an existing non-directory out of the way (moved, or copied when a class-action script
  // must still see it) so that undoing puts it back; a path that does not exist counts as created.
  void Save(const std::string& path, bool keepInPlace);
  // Removes `path` when it is an empty directory, so that undoing makes it again with its mode and
  // owner; false when it is not there, not a directory or not empty.
  bool RemoveDirectory(const std::string& path);
  // Moves the package record `target`, when there is one, aside to PreviousRecord(), and then, unless
  // `replacement` is empty, renames the folder `replacement` to `target`.
  void ReplaceRecord(const std::string& target, const std::string& replacement);
  std::string PreviousRecord() const { return stage_ + "/previous"; }
  // The operation is complete: the journal goes, so that nothing is undone any more.
  void Commit();
  // Undoes every change, the latest first, and deletes the staging folder. What cannot be put back is
  // named on standard error and kept, with the staging folder and its journal, for the next
  // operation; the result is then false.
  bool Rollback();

 private:
  void Append(const JournalEntry& entry);
  // A moment at which the tests may have the command killed (etc/standins/faults.conf).
  void Step();
  std::string Relative(const std::string& path) const;

  std::string stage_;
  int fd_ = -1;
  // A write of the journal failed: a cut line may end it, after which nothing can be appended.
  bool broken_ = false;
  bool committed_ = false;
  int counter_ = 0;
  std::vector<JournalEntry> entries_;
  long steps_ = 0;
  long killAt_ = 0;
};

// Undoes the operation that left the staging folder `stage` (one that was killed, or whose undo
// could not put everything back) and then deletes the folder. When something cannot be put back yet,
// or the journal cannot be read, it throws Failure (status 1) naming the folder, which stays whole.
void UndoLeftover(const std::string& stage);

}  // namespace standin
