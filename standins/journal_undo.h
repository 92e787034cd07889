#pragma once

// The undo of a package operation from its journal (journal_format.h), and the end of its staging
// folder once nothing in it is to be undone.
//
// Undoing puts the backups back as new links or copies, so that each stays until the folder goes, and an
// undo cut short can be run again from the start. A step it cannot do yet (a backup it cannot put back,
// a path or record the operation made that it cannot remove, a directory it cannot make again, a mode it
// cannot give back, a flush that fails, a path behind a link out of the root or into the package
// records) is named on standard error and keeps the folder for the next operation. A mode or owner is
// changed only where it differs from the one given back, and to a directory alone. A directory the
// operation made that now holds files its journal does not name (a file a package script wrote there, a
// package installed into it) is not the operation's alone, nor is one a file system is mounted on: it
// stays, with a warning, and the undo goes on.

#include <cstddef>
#include <string>
#include <vector>

#include "journal_format.h"

namespace standin {

// An operation's folder: the records folder it lies in (open), its name there, and its path for
// messages.
struct OperationFolderPlace {
  int records = -1;
  std::string name;
  std::string shown;
};

// Undoes `entries` (in the order they were made) of the operation staged in `stage`, the latest first.
// Each undo finds out on disk whether its change was made and keeps every backup, so a journal whose
// undo was cut short, or could not do every step, is undone again from its start. Every path is found
// as a package's path (FindPackagePlace): a step behind a link out of the root, or leading into the
// package records, cannot be done. Returns how many steps could not be done yet, each named on standard
// error. What it put back is on disk when it returns.
size_t UndoEntries(const std::vector<JournalEntry>& entries, const OperationFolderPlace& stage);

// The name a staging folder (".stage-<rest>") takes once nothing in it is to be undone:
// ".finished-<rest>". A finished folder is only ever deleted, never undone again.
std::string FinishedName(const std::string& stage);
// Renames the staging folder `stage`, undone whole, to its finished name, which `finished` then names;
// false with `reason` when it cannot, or when the new name cannot be flushed to disk: the folder, under
// whichever name, must then stay until the next operation, since a power cut could bring the staging
// name back. The tests may have the command killed just before (test_hooks.h).
bool MarkUndone(const OperationFolderPlace& stage, OperationFolderPlace& finished, std::string& reason);
// What a command says of the finished folder `folder` that it cannot remove, for `reason`.
std::string CannotRemoveFinished(const std::string& folder, const std::string& reason);

}  // namespace standin
