// The stand-ins' journal reader, called directly: the journal a killed pkgadd or pkgrm leaves in its
// staging folder is read by the next one, which undoes it. What reads is written again and reads back
// to the same entries, also with a cut line after it; every entry read is one the writer would write
// (its path absolute and plain, "/" only where a mode and owner are given back). The
// input's first line is also read as the name of such a folder: an owner read from it names it again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "failure.h"
#include "fuzz_support.h"
#include "journal_format.h"
#include "leftover_operations.h"
#include "paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string name = text.substr(0, text.find('\n'));
  standin::OperationFolder folder;
  if (standin::ReadOperationFolderName(name, folder) && folder.owned) {
    fuzz::Check(folder.pid > 0 && folder.start > 0 && standin::IsValidPkgInst(folder.inst),
                "an owner that names no process", name);
    fuzz::Check(standin::OperationFolderName(folder) == name, "a folder name read and written again", name);
  }
  std::vector<standin::JournalEntry> entries;
  try {
    entries = standin::ParseJournal(text);
  } catch (const standin::Failure&) {
    return 0;
  }
  std::string written;
  for (const auto& entry : entries) {
    // The root itself only in a change of mode and owner, which no undo removes.
    fuzz::Check(!entry.path.empty() && entry.path[0] == '/' && !standin::HasDotDot(entry.path) &&
                    standin::NormalizePath(entry.path) == entry.path &&
                    (entry.path != "/" || entry.kind == standin::JournalEntry::kAttributes),
                "a path that is not absolute and plain", entry.path);
    fuzz::Check(standin::RefusedEntry(entry).empty(), "an entry read that the writer refuses",
                standin::FormatJournalEntry(entry));
    written += standin::FormatJournalEntry(entry) + "\n";
  }
  // A kill while the next line was written leaves part of it, which reads as absent.
  for (const std::string& cut : {std::string(), std::string("save /opt/a backup/1")}) {
    std::vector<standin::JournalEntry> again;
    try {
      again = standin::ParseJournal(written + cut);
    } catch (const standin::Failure& failure) {
      fuzz::Fail("a written journal is refused", failure.what());
    }
    fuzz::Check(again == entries, "journal entries after a round trip", written);
  }
  return 0;
}
