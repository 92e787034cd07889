#pragma once

// The journal of a package operation, line by line: what the operation changes on disk, written down in
// its staging folder before each change is made, so that the operation can be undone (journal_undo.h).
// The file "journal" of the folder holds one line per change:
//   create <path>                    a path made new: undoing removes it
//   save <path> backup/<n>           the earlier <path> waits in the staging folder as backup/<n>
//   rmdir <path> <mode> <uid> <gid>  a removed directory, made again with these (the mode in octal)
//   attr <path> <mode> <uid> <gid>   a directory kept whose mode or owner changed: undoing gives it
//                                    these back, to a directory only (the only entry that may name
//                                    "/", the root itself)
//   record <path> <0|1>              a package record replaced or removed; the earlier one (1: there
//                                    was one) waits in the staging folder as "previous"
// Paths are those of the installed system (without the system root), with '%', blanks and control
// characters written as %XX. A last line without its line feed, cut by a kill, is read as absent: its
// change was never begun. The writer (journal.h) holds every entry to the rules the reader holds its
// lines to, so a journal that a kill leaves can always be read back.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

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

}  // namespace standin
