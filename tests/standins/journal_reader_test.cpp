// The reader of the stand-ins' journal, which the next package operation reads when one was killed
// or could not undo what it had changed, its writer's own checks, and the names of the folders
// operations keep: called in-process.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failure.h"
#include "journal.h"
#include "leftover_operations.h"
#include "standin_root.h"

namespace {

using standin::JournalEntry;

// One entry of each kind the journal knows. `created` keeps its default kind, which formats as
// "create". Its path holds a blank, a percent sign and a line feed, so each of them must be
// escaped. `removed` carries a mode with a bit above the permission bits and a uid just below
// 2^32, so the numeric fields are tested near their bounds. `attributes` leaves its uid at its
// default, which formats as 0.
std::vector<JournalEntry> Entries() {
  JournalEntry created, saved, removed, record, attributes;
  created.path = "/opt/with blank/and%percent\n";
  saved.kind = JournalEntry::kSave;
  saved.path = "/opt/oskeltest/bin/tool";
  saved.backup = "backup/12";
  removed.kind = JournalEntry::kRemoveDirectory;
  removed.path = "/opt/oskeltest/bin";
  removed.mode = 02750;
  removed.uid = 4294967294u;
  removed.gid = 2;
  record.kind = JournalEntry::kRecord;
  record.path = "/var/sadm/pkg/oskeltest";
  record.existed = true;
  attributes.kind = JournalEntry::kAttributes;
  attributes.path = "/";
  attributes.mode = 0755;
  attributes.gid = 3;
  return {created, saved, removed, record, attributes};
}

// Each entry is formatted as one line and ended with a line feed, and the lines are joined into
// one text. Parsing that text must give back equal entries, in the same order.
TEST(JournalReader, EveryWholeLineReadsBackAndACutLastLineIsAbsent) {
  std::string text;
  for (const auto& entry : Entries()) text += standin::FormatJournalEntry(entry) + "\n";
  // Escapes are percent signs followed by two hex digits. In this example the blank becomes %20,
  // the percent sign becomes %25 and the line feed becomes %0A, so the written line never holds a
  // separator or a line end.
  EXPECT_EQ(standin::FormatJournalEntry(Entries()[0]), "create /opt/with%20blank/and%25percent%0A");
  // The mode is written in octal without a leading zero, so 02750 becomes "2750". The uid
  // 4294967294 is written in decimal.
  EXPECT_EQ(standin::FormatJournalEntry(Entries()[2]), "rmdir /opt/oskeltest/bin 2750 4294967294 2");
  EXPECT_EQ(standin::FormatJournalEntry(Entries()[4]), "attr / 755 0 3");
  EXPECT_TRUE(standin::ParseJournal(text) == Entries());
  // A kill while a line was written leaves it without its line feed: its change was never begun.
  const std::string last = standin::FormatJournalEntry(Entries()[1]);
  // The cut runs from 0 to size-1 and appends the first cut+1 characters of the next line. That
  // covers every prefix from one character up to the whole line without its line feed. Every one
  // of them must be dropped and leave the five whole entries.
  for (size_t cut = 0; cut < last.size(); ++cut)
    EXPECT_TRUE(standin::ParseJournal(text + last.substr(0, cut + 1)) == Entries()) << cut;
  // Empty text is an empty journal, not an error.
  EXPECT_TRUE(standin::ParseJournal("").empty());
}

TEST(JournalReader, AWholeLineItCannotReadIsRefusedNamingTheLine) {
  const std::string first = "create /opt/a\n";
  struct Case {
    std::string line, error;
  } cases[] = {
      {"delete /opt/a", "unknown change \"delete\""},
      {"", "unknown change \"\""},
      {"create /opt/a extra", "a create entry takes 2 fields, not 3"},
      {"create  /opt/a", "a create entry takes 2 fields, not 3"},
      {"create opt/a", "bad path \"opt/a\""},
      {"create /", "bad path \"/\""},
      {"create /opt/../etc", "bad path \"/opt/../etc\""},
      {"create /opt//a", "bad path \"/opt//a\""},
      {"create /opt/a%2", "bad path \"/opt/a%2\""},
      {"create /opt/a%00b", "bad path \"/opt/a%00b\""},
      {"create /opt/a%2f", "bad path \"/opt/a%2f\""},
      {"save /opt/a /etc/shadow", "bad backup \"/etc/shadow\""},
      {"save /opt/a backup/../../x", "bad backup \"backup/../../x\""},
      {"save /opt/a backup/", "bad backup \"backup/\""},
      {"rmdir /opt/a 8755 0 0", "bad mode or owner of /opt/a"},
      {"rmdir /opt/a 17555 0 0", "bad mode or owner of /opt/a"},
      {"rmdir /opt/a 755 4294967296 0", "bad mode or owner of /opt/a"},
      {"rmdir /opt/a 755 0 -1", "bad mode or owner of /opt/a"},
      {"attr /opt/a 755 0", "an attr entry takes 5 fields, not 4"},
      {"attr /opt/a 77777 0 0", "bad mode or owner of /opt/a"},
      {"attr /opt/ 755 0 0", "bad path \"/opt/\""},
      {"record /etc 1", "\"/etc\" is not a package record"},
      {"record /var/sadm/pkg/.stage-a-1 1", "\"/var/sadm/pkg/.stage-a-1\" is not a package record"},
      {"record /var/sadm/pkg/oskeltest/install 1",
       "\"/var/sadm/pkg/oskeltest/install\" is not a package record"},
      {"record /var/sadm/pkg/oskeltest yes", "bad record state \"yes\""},
  };
  for (const auto& c : cases) {
    try {
      standin::ParseJournal(first + c.line + "\n" + first);
      ADD_FAILURE() << c.line << ": read";
    } catch (const standin::Failure& failure) {
      // A refusal is a Failure with exit status 1, whose text is the line number followed by the
      // reason.
      EXPECT_EQ(failure.what(), "line 2: " + c.error) << c.line;
      EXPECT_EQ(failure.status, 1) << c.line;
    }
  }
}

// The name is "." plus the kind, then the inst, the pid and the start time, joined by hyphens.
// Here the start is a 19-digit value that fits in unsigned long long, and reading the name must
// restore every field.
TEST(OperationFolderNames, AFolderNamesItsOwnerByIdAndStartTimeOrNobody) {
  standin::OperationFolder written;
  written.kind = standin::OperationFolder::kFinished;
  written.inst = "SUNWa-1.2";
  written.owned = true;
  written.pid = 4194304;
  written.start = 9999999999999999999ull;
  EXPECT_EQ(standin::OperationFolderName(written), ".finished-SUNWa-1.2-4194304-9999999999999999999");
  standin::OperationFolder read;
  ASSERT_TRUE(standin::ReadOperationFolderName(standin::OperationFolderName(written), read));
  EXPECT_TRUE(read.kind == written.kind && read.inst == written.inst && read.owned &&
              read.pid == written.pid && read.start == written.start);

  // `folder` says whether the name is an operation's folder at all. `owned` says whether its owner
  // could be read from it. The unowned cases include a missing start, a zero id or start, a pid of
  // 1234567890 (unlike 4194304 above), a 20-digit start, a leading zero, an empty inst or one that
  // begins with a digit, and a plus sign.
  struct Case {
    std::string name;
    bool folder, owned, staging;
  } cases[] = {
      {".stage-oskeltest-12-345", true, true, true},
      {".stage-a-1-2-3", true, true, true},
      // Names of an earlier form, or damaged: a folder of an operation whose owner nobody is.
      {".stage-oskeltest-12", true, false, true},
      {".stage-oskeltest-0-345", true, false, true},
      {".stage-oskeltest-12-0", true, false, true},
      {".stage-oskeltest-1234567890-5", true, false, true},
      {".stage-oskeltest-12-10000000000000000000", true, false, true},
      {".stage-oskeltest-012-345", true, false, true},
      {".stage--12-345", true, false, true},
      {".stage-1pkg-12-345", true, false, true},
      {".stage-oskeltest-+1-345", true, false, true},
      {".stage--", true, false, true},
      {".finished-oskeltest-12-345", true, true, false},
      {".finished-x", true, false, false},
      // Not an operation's folder at all.
      {".stage-", false, false, false},
      {".finished-", false, false, false},
      {"oskeltest", false, false, false},
      {".postremove-oskeltest-12", false, false, false},
      {".stageoskeltest-12-345", false, false, false},
  };
  for (const auto& c : cases) {
    standin::OperationFolder folder;
    EXPECT_EQ(standin::ReadOperationFolderName(c.name, folder), c.folder) << c.name;
    if (!c.folder) continue;
    EXPECT_EQ(folder.owned, c.owned) << c.name;
    EXPECT_EQ(folder.kind == standin::OperationFolder::kStaging, c.staging) << c.name;
    // Only a folder whose owner was read must give back its own name. An unowned one has no id or
    // start to write.
    if (c.owned) {
      EXPECT_EQ(standin::OperationFolderName(folder), c.name) << c.name;
    }
  }
}

// The writer holds an entry to the reader's rules before it writes its line: whatever it writes reads
// back, and what it refuses is what the reader would refuse.
TEST(JournalReader, TheWriterRefusesWhatTheReaderWouldRefuse) {
  // Builds an entry from a kind, a path and an optional backup. Every other field keeps its
  // default, so any case that sets one more field does so through `with`.
  const auto entry = [](JournalEntry::Kind kind, const std::string& path, const std::string& backup = "") {
    JournalEntry made;
    made.kind = kind;
    made.path = path;
    made.backup = backup;
    return made;
  };
  // The changes passed in are captureless lambdas, which convert to the function pointer this
  // takes.
  const auto with = [](JournalEntry made, void (*change)(JournalEntry&)) {
    change(made);
    return made;
  };
  struct Case {
    JournalEntry entry;
    std::string refused;
  } cases[] = {
      {entry(JournalEntry::kRemoveDirectory, "/"), "bad path \"/\""},
      {entry(JournalEntry::kCreate, ""), "bad path \"\""},
      {entry(JournalEntry::kCreate, "opt/a"), "bad path \"opt/a\""},
      {entry(JournalEntry::kCreate, "/opt/../etc"), "bad path \"/opt/../etc\""},
      {entry(JournalEntry::kCreate, "/opt/./a"), "bad path \"/opt/./a\""},
      {entry(JournalEntry::kCreate, "/opt/a/"), "bad path \"/opt/a/\""},
      {entry(JournalEntry::kCreate, std::string("/opt/a\0b", 8)), "bad path \"/opt/a%00b\""},
      {entry(JournalEntry::kAttributes, "//"), "bad path \"//\""},
      {entry(JournalEntry::kSave, "/opt/a", "backup/x"), "bad backup \"backup/x\""},
      {entry(JournalEntry::kRecord, "/var/sadm/pkg/.stage-a-1-2"),
       "\"/var/sadm/pkg/.stage-a-1-2\" is not a package record"},
      {entry(JournalEntry::kCreate, "/opt/with blank\n"), ""},
      {entry(JournalEntry::kSave, "/a", "backup/1"), ""},
      {entry(JournalEntry::kRemoveDirectory, "/opt"), ""},
      {entry(JournalEntry::kRecord, "/var/sadm/pkg/SUNWa.2"), ""},
      // A mode and owner given back may name the root itself, which no undo removes.
      {entry(JournalEntry::kAttributes, "/"), ""},
      // A kind the reader does not know, or a field the line of its kind does not carry, would not
      // read back as written.
      {entry(static_cast<JournalEntry::Kind>(7), "/opt/a"), "unknown change 7"},
      {entry(JournalEntry::kCreate, "/opt/a", "backup/1"), "a field its kind of change does not carry"},
      {with(entry(JournalEntry::kSave, "/opt/a", "backup/1"), [](JournalEntry& e) { e.mode = 0755; }),
       "a field its kind of change does not carry"},
      {with(entry(JournalEntry::kRecord, "/var/sadm/pkg/SUNWa"), [](JournalEntry& e) { e.uid = 5; }),
       "a field its kind of change does not carry"},
      {with(entry(JournalEntry::kRemoveDirectory, "/opt"), [](JournalEntry& e) { e.existed = true; }),
       "a field its kind of change does not carry"},
      {with(entry(JournalEntry::kAttributes, "/opt"), [](JournalEntry& e) { e.gid = 3; }), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(standin::RefusedEntry(c.entry), c.refused) << c.entry.path;
    // Kind 7 lies past the last kind, so only JournalLine is checked for it. It must throw rather
    // than write a line.
    if (c.entry.kind > JournalEntry::kAttributes) {
      EXPECT_THROW(standin::JournalLine(c.entry), standin::Failure);
      continue;
    }
    // The line is formatted even for a refused entry, so the reader's answer to that same line can
    // be checked below.
    const std::string line = standin::FormatJournalEntry(c.entry);
    // The writer's own check: a refused entry is never written, and so its change never made.
    try {
      // An accepted entry comes back as its formatted line plus a line feed. A refused one throws
      // with the reason RefusedEntry gave.
      EXPECT_EQ(standin::JournalLine(c.entry), line + "\n");
      EXPECT_TRUE(c.refused.empty()) << line;
    } catch (const standin::Failure& failure) {
      EXPECT_EQ(failure.what(), "cannot journal a change that the journal's reader refuses: " + c.refused);
      EXPECT_EQ(failure.status, 1);
    }
    // What the writer refuses never reads back as itself: the reader refuses its line, or reads another
    // entry from it.
    try {
      const auto read = standin::ParseJournal(line + "\n");
      // An accepted entry must read back as exactly itself. A refused one that still parses must
      // read back as some other entry.
      EXPECT_EQ(c.refused.empty(), read == std::vector<JournalEntry>{c.entry}) << line;
    } catch (const standin::Failure& failure) {
      EXPECT_FALSE(c.refused.empty()) << line << ": " << failure.what();
    }
  }
}

// The writer keeps the mode and owner of a directory alone, as the undo gives them back to a directory
// alone: anything else open in its place (a regular file, a link, a FIFO) is refused, and no entry is
// made for it.
TEST(JournalWriter, KeepsTheModeAndOwnerOfADirectoryAlone) {
  // mkdtemp fills in the template in place, so `folder` holds the real name afterwards.
  std::string folder = standin_test::TemporaryName("writer");
  ASSERT_NE(mkdtemp(&folder[0]), nullptr) << std::strerror(errno);
  std::ofstream(folder + "/file") << "not a directory\n";
  // The link points at "." and would lead to a directory if it were followed. Opening it without
  // following it must still be refused.
  ASSERT_EQ(symlink(".", (folder + "/link").c_str()), 0);
  ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
  // The expected line below reads "750" because of this mode.
  ASSERT_EQ(chmod(folder.c_str(), 0750), 0);
  struct Case {
    std::string name;
    std::string refused;
  } const cases[] = {
      {"", ""},
      {"file", "it is a regular file"},
      {"link", "it is a symbolic link"},
      {"fifo", "it is a FIFO"},
  };
  for (const Case& c : cases) {
    const std::string path = c.name.empty() ? folder : folder + "/" + c.name;
    // O_PATH with O_NOFOLLOW opens the link itself rather than its target. It also opens the FIFO
    // without blocking, since no read or write is asked for.
    const int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    try {
      // The journaled path is "/opt/kept", while the mode and owner come from the descriptor. The
      // folder was made by this process, so its owner is expected to be the effective uid and gid.
      const JournalEntry entry = standin::ModeAndOwnerEntry("/opt/kept", fd, path);
      EXPECT_EQ(c.refused, "") << path;
      EXPECT_EQ(standin::FormatJournalEntry(entry),
                "attr /opt/kept 750 " + std::to_string(geteuid()) + " " + std::to_string(getegid()));
    } catch (const standin::Failure& failure) {
      EXPECT_EQ(failure.what(), "cannot keep the mode and owner of " + path + ": " + c.refused +
                                    ", and only a directory's are kept")
          << path;
    }
    close(fd);
  }
  std::filesystem::remove_all(folder);
}

TEST(OperationFolderNames, LeftoversAreUndoneInnermostFirstByStartTimeThenByTheOrderIdsWereGiven) {
  // A folder whose owner is known by pid and start time. Its kind and inst stay at their defaults.
  const auto owned = [](pid_t pid, unsigned long long start) {
    standin::OperationFolder folder;
    folder.owned = true;
    folder.pid = pid;
    folder.start = start;
    return folder;
  };
  // A default folder has no owner.
  const standin::OperationFolder nobody;
  struct Case {
    std::string name;
    std::vector<standin::OperationFolder> folders;
    std::vector<size_t> order;
  } cases[] = {
      {"latest start first", {owned(300, 5), owned(200, 7), owned(100, 6)}, {1, 2, 0}},
      {"one tick: latest id first", {owned(101, 5), owned(103, 5), owned(102, 5)}, {1, 2, 0}},
      {"one tick, the ids wrapped",
       {owned(2, 5), owned(32766, 5), owned(300, 5), owned(32760, 5)},
       {2, 0, 1, 3}},
      {"one tick, one id", {owned(7, 5)}, {0}},
      {"no owner last, as given", {nobody, owned(9, 1), nobody, owned(8, 2)}, {3, 1, 0, 2}},
      {"none", {}, {}},
  };
  // The second argument is the bound at which ids wrap. In the wrapped case, 32760 and 32766 were
  // handed out before the wrap and 2 and 300 after it, so latest first is 300, 2, 32766, 32760,
  // which is indices 2, 0, 1, 3. Unowned folders come last, in the order given.
  for (const Case& c : cases) EXPECT_EQ(standin::InnermostFirst(c.folders, 32768), c.order) << c.name;
}

}  // namespace
