// What the next pkgadd or pkgrm does with the folder a package operation left behind. A staging folder
// is undone once, from a journal that is a regular file of bounded size, and only when the process
// that owns it no longer runs; a finished folder (complete, or undone whole) is only deleted. A
// damaged leftover stops the next operation with status 1 and stays as it is, or is undone whole;
// none hangs it, has it read without bound, or has it touch a path outside the root.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin_root.h"
#include "support/read_file.h"
#include "support/svr4_package.h"

namespace {

using namespace standin_test;

// The package in a version whose files all differ from those of every other version.
PackageSpec Version(const std::string& version) {
  PackageSpec spec = DefaultPackage();
  spec.version = version;
  for (Item& item : spec.items)
    if (item.type == 'f') item.content += "# " + version + "\n";
  spec.scripts["postinstall"] = "exit 0\n";
  return spec;
}

std::string ContentOf(const std::string& path, const std::string& version) {
  for (const Item& item : Version(version).items)
    if (item.path == path) return item.content;
  return "";
}

std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class LeftoverOperations : public PackageOperations {
 protected:
  void SetUp() override {
    PackageOperations::SetUp();
    char name[] = "/tmp/standins-outside-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    outside_ = name;
  }

  void TearDown() override {
    for (const auto& path : mounted_) umount2(path.c_str(), MNT_DETACH);
    fs::remove_all(outside_);
    PackageOperations::TearDown();
  }

  // Version 1.0 installed, then an update to 2.0 killed (SIGKILL) in its postinstall, every file
  // replaced and the record not yet: `leftover_` is the staging folder it left.
  void KillUpdate() {
    fs::remove_all(root_ + "/var/sadm/pkg");
    fs::remove_all(root_ + "/opt");
    const Result added = Add(MakeDatastream(Version("1.0")));
    ASSERT_EQ(added.status, 0) << added.err;
    PackageSpec second = Version("2.0");
    second.scripts["postinstall"] = "kill -KILL $PPID\nexit 0\n";
    const Result killed = Add(MakeDatastream(second));
    ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    const std::vector<std::string> staging = Staging();
    ASSERT_EQ(staging.size(), 1u);
    leftover_ = root_ + "/var/sadm/pkg/" + staging[0];
    ASSERT_EQ(read_file(root_ + "/opt/oskeltest/bin/tool"), ContentOf("bin/tool", "2.0"));
  }

  // Version 1.0 whole, as before the update: its record and the content of each of its files.
  void ExpectFirstVersion(const std::string& context) {
    EXPECT_EQ(RecordedVersion(), "1.0") << context;
    for (const std::string path : {"bin/tool", "etc.conf"})
      EXPECT_EQ(read_file(root_ + "/opt/oskeltest/" + path), ContentOf(path, "1.0"))
          << context << ": " << path;
    EXPECT_EQ(fs::read_symlink(root_ + "/opt/oskeltest/bin/link"), "tool") << context;
  }

  // The next operation, one that changes nothing of its own: pkgrm of a package that is not there.
  Result Next() { return ToolWithin10s("usr/sbin/pkgrm", RemoveArgs("oskelnone")); }

  std::string leftover_;
  std::string outside_;
  std::vector<std::string> mounted_;
};

TEST_F(LeftoverOperations, ADamagedLeftoverStopsTheNextOperationOrIsUndoneWhole) {
  const std::string none = "pkgrm: ERROR: no package associated with <oskelnone>\n";
  struct Case {
    std::string name;
    std::function<void(const std::string& folder)> damage;
    // The reason the next operation gives, after "cannot undo the unfinished package operation kept
    // in <folder>: "; empty when it undoes the leftover whole.
    std::string reason;
  };
  const auto journalBecomes = [](const std::function<void(const std::string& journal)>& make) {
    return [make](const std::string& folder) {
      fs::remove(folder + "/journal");
      make(folder + "/journal");
    };
  };
  const auto link = [](const std::string& target) {
    return [target](const std::string& journal) { fs::create_symlink(target, journal); };
  };
  const std::string outsideJournal = outside_ + "/journal";
  WriteAll(outsideJournal, "create /opt/oskeltest/bin/tool\n");
  const std::string outsideDirectory = outside_ + "/directory";
  fs::create_directories(outsideDirectory);
  WriteAll(outsideDirectory + "/victim", "not the root's\n");
  const Case cases[] = {
      {"a FIFO", journalBecomes([](const std::string& journal) { mkfifo(journal.c_str(), 0600); }),
       "<folder>/journal is a FIFO, not a regular file"},
      {"a link to a device", journalBecomes(link("/dev/zero")),
       "<folder>/journal is a symbolic link, not a regular file"},
      {"a dangling link", journalBecomes(link("nothing-here")),
       "<folder>/journal is a symbolic link, not a regular file"},
      {"a link out of the root", journalBecomes(link(outsideJournal)),
       "<folder>/journal is a symbolic link, not a regular file"},
      {"a directory", journalBecomes([](const std::string& journal) { fs::create_directory(journal); }),
       "<folder>/journal is a directory, not a regular file"},
      {"missing, with backups", [](const std::string& folder) { fs::remove(folder + "/journal"); },
       "<folder>/journal is missing, and the folder holds backups"},
      {"a line it cannot read",
       journalBecomes([](const std::string& journal) { WriteAll(journal, "rename /opt/a /opt/b\n"); }),
       "<folder>/journal: line 1: unknown change \"rename\""},
      {"a path with ..", journalBecomes([](const std::string& journal) {
         WriteAll(journal, "create /opt/oskeltest/new\ncreate /opt/../etc/passwd\n");
       }),
       "<folder>/journal: line 2: bad path \"/opt/../etc/passwd\""},
      {"larger than any journal",
       [](const std::string& folder) { fs::resize_file(folder + "/journal", 1ull << 30); },
       "<folder>/journal is larger than the 67108864 bytes a package operation writes"},
      {"a missing backup", [](const std::string& folder) { fs::remove(folder + "/backup/1"); },
       "1 path cannot be put back yet; the folder stays until they can"},
      {"a backup folder that is a link",
       [&](const std::string& folder) {
         fs::rename(folder + "/backup", outside_ + "/backup");
         fs::create_symlink(outside_ + "/backup", folder + "/backup");
       },
       "<folder>/backup is a symbolic link, not a directory"},
      {"a folder that is a link",
       [&](const std::string& folder) {
         fs::rename(folder, outside_ + "/folder");
         fs::create_symlink(outside_ + "/folder", folder);
       },
       "it is a symbolic link, not a directory"},
      {"a path out of the root through a link, which stays untouched",
       [&](const std::string& folder) {
         fs::create_directory_symlink(outsideDirectory, root_ + "/opt/oskeltest/out");
         std::ofstream(folder + "/journal", std::ios::app) << "create /opt/oskeltest/out/victim\n";
       },
       ""},
  };
  for (const Case& c : cases) {
    const std::string& context = c.name;
    KillUpdate();
    if (HasFatalFailure()) return;
    c.damage(leftover_);
    const std::vector<std::string> kept = EntriesOf(leftover_ + "/backup");
    const Result next = Next();
    if (c.reason.empty()) {
      EXPECT_EQ(next.status, 1) << context << ": " << next.err;
      EXPECT_EQ(next.err, none) << context;
      ExpectFirstVersion(context);
      EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
    } else {
      std::string reason = c.reason;
      if (reason.rfind("<folder>", 0) == 0) reason.replace(0, 8, leftover_);
      EXPECT_EQ(next.status, 1) << context << ": " << next.err;
      const std::string error = "pkgrm: ERROR: cannot undo the unfinished package operation kept in " +
                                leftover_ + ": " + reason + "\n";
      // A missing backup is named in a warning before the error.
      const size_t at = next.err.find("pkgrm: ERROR: ");
      EXPECT_EQ(next.err.substr(at == std::string::npos ? 0 : at), error) << context << ": " << next.err;
      // The folder stays as it was, every backup in it.
      EXPECT_NE(ModeOf(leftover_), 0u) << context;
      EXPECT_EQ(EntriesOf(leftover_ + "/backup"), kept) << context;
    }
    EXPECT_EQ(read_file(outsideDirectory + "/victim"), "not the root's\n") << context;
    EXPECT_EQ(read_file(outsideJournal), "create /opt/oskeltest/bin/tool\n") << context;
    // Only a missing backup leaves a file at its new content: nothing else was there to put back.
    if (c.name == "a missing backup") {
      EXPECT_NE(next.err.find("pkgrm: WARNING: cannot put back " + root_ +
                              "/opt/oskeltest/bin/tool: its backup " + leftover_ + "/backup/1 is missing\n"),
                std::string::npos)
          << next.err;
      EXPECT_EQ(read_file(root_ + "/opt/oskeltest/etc.conf"), ContentOf("etc.conf", "1.0"));
    }
    fs::remove_all(outside_ + "/backup");
    fs::remove_all(outside_ + "/folder");
  }
}

// A file listed in two classes, both with removal scripts: pkgrm journals it once, when the first
// script is handed it. The second script fails, and the undo that follows is killed once it has put
// everything back, before it marks the folder undone; the next operation undoes the folder again.
TEST_F(LeftoverOperations, AnUndoKilledBeforeItsFolderIsMarkedRunsAgainAndLosesNothing) {
  PackageSpec spec = Version("1.0");
  spec.classes = "none first second";
  const std::string copy = "while read source target; do cp \"$source\" \"$target\" || exit 1; done\n";
  const std::string remove = "while read path; do rm -f \"$path\"; done\n";
  spec.items.push_back({'f', "shared.txt", "0644", "in two classes\n", "first"});
  spec.items.push_back({'f', "shared.txt", "0644", "in two classes\n", "second"});
  spec.scripts["i.first"] = copy;
  spec.scripts["i.second"] = copy;
  spec.scripts["r.second"] = remove;
  spec.scripts["r.first"] = remove + "exit 1\n";
  const Result added = Add(MakeDatastream(spec));
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string shared = root_ + "/opt/oskeltest/shared.txt";
  ASSERT_EQ(read_file(shared), "in two classes\n");

  const std::string faults = root_ + "/etc/standins/faults.conf";
  WriteAll(faults, "kill-before-finishing=1\n");
  const Result killed = Remove("oskeltest");
  fs::remove(faults);
  EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  EXPECT_EQ(read_file(shared), "in two classes\n");
  const std::vector<std::string> staging = Staging();
  ASSERT_EQ(staging.size(), 1u);
  const std::string journal = read_file(root_ + "/var/sadm/pkg/" + staging[0] + "/journal");
  EXPECT_EQ(journal.find("shared.txt"), journal.rfind("shared.txt")) << journal;
  EXPECT_NE(journal.find("save /opt/oskeltest/shared.txt backup/"), std::string::npos) << journal;

  const Result next = Next();
  EXPECT_EQ(next.err, "pkgrm: ERROR: no package associated with <oskelnone>\n");
  EXPECT_EQ(read_file(shared), "in two classes\n");
  ExpectFirstVersion("after the second undo");
  EXPECT_EQ(Records(), std::vector<std::string>{"oskeltest"});
}

// An undo that has put everything back but cannot delete its journal fails; its folder, marked
// finished, is never undone again: the operations that come while it stays stop, naming it, and once
// it can go a new version is installed and stays whole through an unrelated removal.
TEST_F(LeftoverOperations, AFolderWhoseJournalCannotBeDeletedIsNeverUndoneAgain) {
  KillUpdate();
  if (HasFatalFailure()) return;
  const std::string journal = leftover_ + "/journal";
  if (mount(journal.c_str(), journal.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount the journal over itself: " << std::strerror(errno);
  std::string finished = leftover_;
  finished.replace(finished.rfind("/.stage-") + 1, 7, ".finished-");
  mounted_ = {journal, finished + "/journal"};

  const std::string error = "cannot remove " + finished +
                            ", left by a package operation that has ended: cannot remove " + finished +
                            "/journal: " + std::strerror(EBUSY) + "\n";
  const Result undone = Next();
  EXPECT_EQ(undone.status, 1) << undone.err;
  EXPECT_EQ(undone.err, "pkgrm: ERROR: " + error);
  ExpectFirstVersion("undone");
  EXPECT_EQ(Staging(), std::vector<std::string>{finished.substr(finished.rfind('/') + 1)});
  EXPECT_TRUE(fs::exists(finished + "/journal"));

  const std::string update = MakeDatastream(Version("2.0"));
  const Result refused = Add(update);
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_EQ(refused.err, "pkgadd: ERROR: " + error);
  ExpectFirstVersion("while the folder stays");

  ASSERT_EQ(umount2((finished + "/journal").c_str(), MNT_DETACH), 0) << std::strerror(errno);
  mounted_.clear();
  const Result updated = Add(update);
  ASSERT_EQ(updated.status, 0) << updated.err;
  PackageSpec other;
  other.pkg = "oskelother";
  other.items = {{'f', "other.txt", "0644", "other\n"}};
  ASSERT_EQ(Add(MakeDatastream(other)).status, 0);
  const Result removed = Remove("oskelother");
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(RecordedVersion(), "2.0");
  for (const std::string path : {"bin/tool", "etc.conf"})
    EXPECT_EQ(read_file(root_ + "/opt/oskeltest/" + path), ContentOf(path, "2.0")) << path;
  EXPECT_EQ(Records(), std::vector<std::string>{"oskeltest"});
}

// The folder names its owner by process id and start time: a leftover named after a running ancestor
// of the next operation, but with another start time, belongs to an earlier process that had the
// same id, and is undone; one named after that ancestor as it runs is its own and is left alone.
TEST_F(LeftoverOperations, ALeftoverIsSkippedOnlyWhileTheVeryProcessThatOwnsItRuns) {
  std::string stat = read_file("/proc/self/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
  }
  const std::string ownStart = field;
  const std::string otherStart = std::to_string(std::stoull(ownStart) + 1);
  const std::string self = std::to_string(getpid());

  KillUpdate();
  if (HasFatalFailure()) return;
  const std::string running = root_ + "/var/sadm/pkg/.stage-oskeltest-" + self + "-" + ownStart;
  fs::rename(leftover_, running);
  Result next = Next();
  EXPECT_EQ(next.err, "pkgrm: ERROR: no package associated with <oskelnone>\n");
  EXPECT_TRUE(fs::exists(running + "/journal"));
  EXPECT_EQ(read_file(root_ + "/opt/oskeltest/bin/tool"), ContentOf("bin/tool", "2.0"));

  // An earlier process with the id of this one started at another time: the id itself, which also
  // makes a name whose last number alone names this running process.
  const std::string earlierStart = self != ownStart ? self : otherStart;
  fs::rename(running, root_ + "/var/sadm/pkg/.stage-oskeltest-" + self + "-" + earlierStart);
  next = Next();
  EXPECT_EQ(next.err, "pkgrm: ERROR: no package associated with <oskelnone>\n");
  ExpectFirstVersion("undone");
  EXPECT_EQ(Staging(), std::vector<std::string>{});
}

// An undo copies a backup from another file system under a name of its own beside the path; a kill
// during the copy leaves that copy, which the next undo of the folder clears before it copies again.
TEST_F(LeftoverOperations, TheNextUndoClearsTheCopyAKilledUndoLeft) {
  KillUpdate();
  if (HasFatalFailure()) return;
  const std::string cut =
      root_ + "/opt/oskeltest/bin/" + leftover_.substr(leftover_.rfind('/') + 1) + ".undo-1";
  WriteAll(cut, "half a cop");
  const Result next = Next();
  EXPECT_EQ(next.err, "pkgrm: ERROR: no package associated with <oskelnone>\n");
  ExpectFirstVersion("undone");
  EXPECT_EQ(EntriesOf(root_ + "/opt/oskeltest/bin"), (std::vector<std::string>{"link", "tool"}));
  EXPECT_EQ(EntriesOf(root_ + "/opt/oskeltest"), (std::vector<std::string>{"bin", "etc.conf"}));
}

}  // namespace
