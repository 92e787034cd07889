// What the next pkgadd or pkgrm does with the folder a package operation left behind. A staging folder
// is undone once, from a journal that is a regular file of bounded size, and only when the process
// that owns it no longer runs; a finished folder (complete, or undone whole) is only deleted. A
// damaged leftover stops the next operation with status 1 and stays as it is, or is undone whole;
// none hangs it, has it read without bound, or has it touch a path outside the root.

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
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

class LeftoverOperations : public PackageOperationsBesideAFolder {
 protected:
  void TearDown() override {
    Unpin();
    PackageOperationsBesideAFolder::TearDown();
  }

  // Version 1.0 installed, then an update to 2.0 killed (SIGKILL) in its postinstall, every file
  // replaced and the record not yet: `leftover_` is the staging folder it left.
  void KillUpdate() {
    Clear();
    const Result added = Add(MakeDatastream(Version("1.0")));
    ASSERT_EQ(added.status, 0) << added.err;
    KillInPostinstall("2.0");
    if (HasFatalFailure()) return;
    ASSERT_EQ(read_file(root_ + "/opt/oskeltest/bin/tool"), ContentOf("bin/tool", "2.0"));
  }

  // A fresh install of version 1.0 killed (SIGKILL) in its postinstall, every path made and the record
  // not yet: `leftover_` is the staging folder it left.
  void KillFreshInstall() {
    Clear();
    KillInPostinstall("1.0");
  }

  void Clear() {
    fs::remove_all(root_ + "/var/sadm/pkg");
    fs::remove_all(root_ + "/opt");
  }

  // pkgadd of `version`, killed (SIGKILL) in its postinstall: `leftover_` is the staging folder it left.
  void KillInPostinstall(const std::string& version) {
    PackageSpec killed = Version(version);
    killed.scripts["postinstall"] = "kill -KILL $PPID\nexit 0\n";
    const Result ended = Add(MakeDatastream(killed));
    ASSERT_EQ(ended.status, 128 + SIGKILL) << ended.err;
    const std::vector<std::string> staging = Staging();
    ASSERT_EQ(staging.size(), 1u);
    leftover_ = root_ + "/var/sadm/pkg/" + staging[0];
  }

  // Version 1.0 whole, as before the update: its record and the content of each of its files.
  void ExpectFirstVersion(const std::string& context) {
    EXPECT_EQ(RecordedVersion(), "1.0") << context;
    for (const std::string path : {"bin/tool", "etc.conf"})
      EXPECT_EQ(read_file(root_ + "/opt/oskeltest/" + path), ContentOf(path, "1.0"))
          << context << ": " << path;
    EXPECT_EQ(fs::read_symlink(root_ + "/opt/oskeltest/bin/link"), "tool") << context;
  }

  // An operation that a package script starts in the background, and that runs on, outside any
  // operation, once the operation that started it has ended: an outer package's postinstall starts it,
  // and it waits in its own postinstall for a file "go" at the top of the root. `leftover_` is the
  // folder it works in.
  void StartBackgroundOperation() {
    PackageSpec background, outer;
    background.pkg = "oskelbackground";
    background.items = {{'f', "background.txt", "0644", "background\n"}};
    background.scripts["postinstall"] = "touch \"$PKG_INSTALL_ROOT/running\"\n" + AwaitingFile("go", 2000);
    outer.pkg = "oskelouter";
    outer.items = {{'f', "outer.txt", "0644", "outer\n"}};
    outer.scripts["postinstall"] = root_ + "/usr/sbin/pkgadd -n -a " + root_ + "/admin -d " +
                                   MakeDatastream(background) + " all >/dev/null 2>&1 &\n" +
                                   AwaitingFile("running");
    const Result started = ToolWithin10s("usr/sbin/pkgadd", AddArgs(MakeDatastream(outer)));
    ASSERT_EQ(started.status, 0) << started.err;
    const std::vector<std::string> staging = Staging();
    ASSERT_EQ(staging.size(), 1u);
    ASSERT_EQ(staging[0].rfind(".stage-oskelbackground-", 0), 0u);
    leftover_ = root_ + "/var/sadm/pkg/" + staging[0];
  }

  // The three packages of StartBackgroundOperation and UnrelatedPackage whole.
  void ExpectBackgroundOuterAndOther() {
    EXPECT_EQ(EntriesOf(root_ + "/var/sadm/pkg"),
              (std::vector<std::string>{"oskelbackground", "oskelother", "oskelouter"}));
    for (const std::string name : {"background", "other", "outer"})
      EXPECT_EQ(read_file(root_ + "/opt/oskeltest/" + name + ".txt"), name + "\n");
  }

  // Has the file `path` refuse to be removed: made immutable, or, on a file system without that flag,
  // mounted over itself. Returns what its removal then fails with.
  std::string Pin(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    const bool immutable = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0) close(fd);
    if (immutable) {
      immutable_.push_back(path);
      return std::strerror(EPERM);
    }
    EXPECT_EQ(mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    mounted_.push_back(path);
    return std::strerror(EBUSY);
  }

  void Unpin() {
    for (const auto& path : immutable_) {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      int flags = 0;
      if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) close(fd);
    }
    immutable_.clear();
    for (const auto& path : mounted_) umount2(path.c_str(), MNT_DETACH);
    mounted_.clear();
  }

  std::string leftover_;
  std::vector<std::string> mounted_;
  std::vector<std::string> immutable_;
};

TEST_F(LeftoverOperations, ADamagedLeftoverStopsTheNextOperationOrIsUndoneWhole) {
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
       "1 step cannot be undone yet; the folder stays until they can"},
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
       "1 step cannot be undone yet; the folder stays until they can"},
      {"a path below a regular file, which is not there",
       [&](const std::string& folder) {
         std::ofstream(folder + "/journal", std::ios::app) << "create /opt/oskeltest/etc.conf/made\n";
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
      EXPECT_EQ(next.err, kNone) << context;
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
  const std::string copy = kCopyingClassScript, remove = kRemovingClassScript;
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
  EXPECT_EQ(next.err, kNone);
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
  EXPECT_EQ(next.err, kNone);
  EXPECT_TRUE(fs::exists(running + "/journal"));
  EXPECT_EQ(read_file(root_ + "/opt/oskeltest/bin/tool"), ContentOf("bin/tool", "2.0"));

  // An earlier process with the id of this one started at another time: the id itself, which also
  // makes a name whose last number alone names this running process.
  const std::string earlierStart = self != ownStart ? self : otherStart;
  fs::rename(running, root_ + "/var/sadm/pkg/.stage-oskeltest-" + self + "-" + earlierStart);
  next = Next();
  EXPECT_EQ(next.err, kNone);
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
  EXPECT_EQ(next.err, kNone);
  ExpectFirstVersion("undone");
  EXPECT_EQ(EntriesOf(root_ + "/opt/oskeltest/bin"), (std::vector<std::string>{"link", "tool"}));
  EXPECT_EQ(EntriesOf(root_ + "/opt/oskeltest"), (std::vector<std::string>{"bin", "etc.conf"}));
}

// pkgadd and pkgrm let go of the package database before their process ends. An operation that takes
// the database in that moment from one whose undo kept its folder waits for that process to end and
// then undoes the folder, or, when it does not end within the lock's wait, stops naming it: the
// package is never recorded at one version with another's files.
TEST_F(LeftoverOperations, AFolderIsUndoneOnceItsOwnerHasEndedThoughItLetGoOfTheDatabaseBefore) {
  ASSERT_EQ(Add(MakeDatastream(Version("1.0"))).status, 0);
  // An update whose postinstall puts a directory with a file where the tool was, and fails: its undo
  // cannot put the tool back, and keeps its folder.
  const std::string tool = root_ + "/opt/oskeltest/bin/tool";
  PackageSpec failing = Version("1.5");
  failing.scripts["postinstall"] =
      "tool=\"$PKG_INSTALL_ROOT/opt/oskeltest/bin/tool\"\n"
      "rm \"$tool\" && mkdir \"$tool\" && touch \"$tool/stray\"\nexit 1\n";
  const std::string faults = root_ + "/etc/standins/faults.conf";
  WriteAll(faults, "stop-before-exit=1\n");
  RunningTool first(root_ + "/usr/sbin/pkgadd", AddArgs(MakeDatastream(failing)));
  ASSERT_TRUE(first.StopsWithin(10));
  fs::remove(faults);
  const std::vector<std::string> staging = Staging();
  ASSERT_EQ(staging.size(), 1u);
  const std::string folder = root_ + "/var/sadm/pkg/" + staging[0];
  EXPECT_EQ(RecordedVersion(), "1.0");

  const std::string update = MakeDatastream(Version("2.0"));
  const std::string locks = root_ + "/etc/standins/locks.conf";
  WriteAll(locks, "wait=1\n");
  const Result refused = ToolWithin10s("usr/sbin/pkgadd", AddArgs(update));
  fs::remove(locks);
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_EQ(refused.err, "pkgadd: ERROR: cannot undo the unfinished package operation kept in " + folder +
                             ": process " + std::to_string(first.pid()) +
                             ", which owns it, still runs outside the operation that holds the package "
                             "database; gave up after waiting 1 seconds\n");
  EXPECT_EQ(RecordedVersion(), "1.0");
  EXPECT_TRUE(fs::exists(folder + "/journal"));

  // A signal ends the wait, and the command, at once.
  {
    RunningTool waiting(root_ + "/usr/sbin/pkgadd", AddArgs(update));
    EXPECT_FALSE(waiting.EndsWithin(1));
    kill(waiting.pid(), SIGTERM);
    ASSERT_TRUE(waiting.EndsWithin(10));
    const Result interrupted = waiting.Wait();
    EXPECT_EQ(interrupted.status, 128 + SIGTERM) << interrupted.err;
    EXPECT_EQ(interrupted.err, "pkgadd: ERROR: cannot undo the unfinished package operation kept in " +
                                   folder + ": interrupted by a signal (" + strsignal(SIGTERM) +
                                   ") while waiting for process " + std::to_string(first.pid()) +
                                   ", which owns it, to end\n");
    EXPECT_TRUE(fs::exists(folder + "/journal"));
  }

  fs::remove(tool + "/stray");
  RunningTool second(root_ + "/usr/sbin/pkgadd", AddArgs(update));
  EXPECT_FALSE(second.EndsWithin(1));
  kill(first.pid(), SIGCONT);
  const Result failed = first.Wait();
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_NE(failed.err.find("pkgadd: WARNING: cannot put back " + tool + " from " + folder + "/backup/"),
            std::string::npos)
      << failed.err;
  ASSERT_TRUE(second.EndsWithin(20));
  const Result updated = second.Wait();
  EXPECT_EQ(updated.status, 0) << updated.err;

  const Result next = Next();
  EXPECT_EQ(next.err, kNone);
  EXPECT_EQ(RecordedVersion(), "2.0");
  for (const std::string path : {"bin/tool", "etc.conf"})
    EXPECT_EQ(read_file(root_ + "/opt/oskeltest/" + path), ContentOf(path, "2.0")) << path;
  EXPECT_EQ(Staging(), std::vector<std::string>{});
}

// Two operations that one package script starts beside each other work within the operation that
// runs the script: neither takes the other's folder for a leftover.
TEST_F(LeftoverOperations, OperationsThatOneScriptStartsBesideEachOtherLeaveEachOthersFoldersAlone) {
  PackageSpec first, second, outer;
  first.pkg = "oskelfirst";
  first.items = {{'f', "first.txt", "0644", "first\n"}};
  first.scripts["postinstall"] = "touch \"$PKG_INSTALL_ROOT/running\"\n" + AwaitingFile("go");
  second.pkg = "oskelsecond";
  second.items = {{'f', "second.txt", "0644", "second\n"}};
  outer.pkg = "oskelouter";
  outer.items = {{'f', "outer.txt", "0644", "outer\n"}};
  const std::string add = root_ + "/usr/sbin/pkgadd -n -a " + root_ + "/admin -d ";
  outer.scripts["postinstall"] = add + MakeDatastream(first) + " all &\n" + AwaitingFile("running") + add +
                                 MakeDatastream(second) + " all || exit 4\ntouch \"$PKG_INSTALL_ROOT/go\"\n" +
                                 "wait $! || exit 5\n";
  const Result added = ToolWithin10s("usr/sbin/pkgadd", AddArgs(MakeDatastream(outer)));
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(EntriesOf(root_ + "/var/sadm/pkg"),
            (std::vector<std::string>{"oskelfirst", "oskelouter", "oskelsecond"}));
  for (const std::string name : {"first", "second", "outer"})
    EXPECT_EQ(read_file(root_ + "/opt/oskeltest/" + name + ".txt"), name + "\n");
}

// A step of an undo that cannot be done is named on standard error and keeps the folder: the next
// operation stops with status 1, and the first one after the cause has gone undoes the folder whole.
TEST_F(LeftoverOperations, AnUndoStepThatCannotBeDoneKeepsTheFolderUntilItCan) {
  // The record a fresh install writes, kept to play one that a kill after it left.
  ASSERT_EQ(Add(MakeDatastream(Version("1.0"))).status, 0);
  const std::string record = root_ + "/var/sadm/pkg/oskeltest";
  fs::copy(record, outside_ + "/record", fs::copy_options::recursive);
  struct Case {
    std::string name;
    // Has the step fail; returns the warning that names it, after "pkgrm: WARNING: ".
    std::function<std::string()> block;
    // Takes the cause away.
    std::function<void()> unblock;
  };
  const std::string tool = root_ + "/opt/oskeltest/bin/tool";
  const std::string bin = root_ + "/opt/oskeltest/bin";
  const Case cases[] = {
      {"a file it made that cannot be removed",
       [&] { return "cannot remove " + tool + ", which the operation made: " + Pin(tool); },
       [&] { Unpin(); }},
      {"a record it made that cannot be removed",
       [&] {
         std::ofstream(leftover_ + "/journal", std::ios::app) << "record /var/sadm/pkg/oskeltest 0\n";
         fs::copy(outside_ + "/record", record, fs::copy_options::recursive);
         return "cannot remove the record " + record + ", which the operation made: cannot remove " + record +
                "/pkginfo: " + Pin(record + "/pkginfo");
       },
       [&] { Unpin(); }},
  };
  for (const Case& c : cases) {
    const std::string& context = c.name;
    KillFreshInstall();
    if (HasFatalFailure()) return;
    const std::string warning = "pkgrm: WARNING: " + c.block() + "\n";
    const Result kept = Next();
    EXPECT_EQ(kept.status, 1) << context << ": " << kept.err;
    EXPECT_NE(kept.err.find(warning), std::string::npos) << context << ": " << kept.err;
    const std::string error =
        "pkgrm: ERROR: cannot undo the unfinished package operation kept in " + leftover_ + ": ";
    EXPECT_NE(kept.err.find(error), std::string::npos) << context << ": " << kept.err;
    const std::string end = "1 step cannot be undone yet; the folder stays until they can\n";
    EXPECT_EQ(kept.err.size() < end.size() ? "" : kept.err.substr(kept.err.size() - end.size()), end)
        << context << ": " << kept.err;
    EXPECT_TRUE(fs::exists(leftover_ + "/journal")) << context;

    c.unblock();
    const Result undone = Next();
    EXPECT_EQ(undone.err, kNone) << context;
    EXPECT_EQ(Records(), std::vector<std::string>{}) << context;
    EXPECT_FALSE(fs::exists(root_ + "/opt")) << context;
  }
}

// Operations nested in each other's package scripts, all killed at once, each leave a folder, whose
// journals may carry one modification time (whole seconds, or one clock tick): the innermost is undone
// first, so the path they all replaced in turn ends with what it held before the outermost.
TEST_F(LeftoverOperations, NestedLeftoversAreUndoneInnermostFirst) {
  const size_t levels = kSanitizerBuild ? 8 : 20;
  const std::string admin = root_ + "/admin-shared";
  WriteAll(admin, std::string(kAdmin) + "conflict=nocheck\n");
  const auto delivering = [](const std::string& pkg, const std::string& content) {
    PackageSpec spec;
    spec.pkg = pkg;
    spec.items = {{'f', "/opt/shared.txt", "0644", content}};
    return spec;
  };
  const auto add = [&](const std::string& file) {
    return std::vector<std::string>{"-n", "-a", admin, "-d", file, "all"};
  };
  ASSERT_EQ(Tool("usr/sbin/pkgadd", add(MakeDatastream(delivering("oskelbase", "base\n")))).status, 0);
  std::string script = "kill -KILL 0\n", file;
  for (size_t level = levels; level >= 1; --level) {
    PackageSpec spec =
        delivering("oskelnest" + std::to_string(level), "level " + std::to_string(level) + "\n");
    spec.scripts["postinstall"] = script;
    file = MakeDatastream(spec);
    script = root_ + "/usr/sbin/pkgadd -n -a " + admin + " -d " + file + " all\n";
  }
  const Result killed = Tool("usr/sbin/pkgadd", add(file));
  EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  const std::vector<std::string> staging = Staging();
  ASSERT_EQ(staging.size(), levels);
  const auto written = fs::last_write_time(root_ + "/var/sadm/pkg/" + staging[0] + "/journal");
  for (const auto& name : staging) fs::last_write_time(root_ + "/var/sadm/pkg/" + name + "/journal", written);

  const Result next = Next();
  EXPECT_EQ(next.err, kNone);
  EXPECT_EQ(read_file(root_ + "/opt/shared.txt"), "base\n");
  EXPECT_EQ(Records(), std::vector<std::string>{"oskelbase"});
}

// A package may list the root directory itself, which no removal takes away: pkgrm never journals it,
// so a removal killed at any step of its journal leaves what the next operation undoes, or the package
// removed.
TEST_F(LeftoverOperations, ARemovalOfAPackageListingTheRootKilledAtAnyStepLeavesWhatTheNextUndoes) {
  PackageSpec spec = Version("1.0");
  spec.items.insert(spec.items.begin(), Item{'d', "/", "0755", ""});
  const std::string file = MakeDatastream(spec);
  const std::string faults = root_ + "/etc/standins/faults.conf";
  int step = 1;
  for (;; step += kSanitizerBuild ? 3 : 1) {
    const std::string context = "killed at step " + std::to_string(step);
    if (RecordedVersion() != "1.0") {
      const Result added = Add(file);
      ASSERT_EQ(added.status, 0) << context << ": " << added.err;
    }
    WriteAll(faults, "kill-at-journal-step=" + std::to_string(step) + "\n");
    const Result ended = Remove("oskeltest");
    fs::remove(faults);
    if (ended.status == 0) break;
    EXPECT_EQ(ended.status, 128 + SIGKILL) << context << ": " << ended.err;
    ASSERT_LT(step, 200) << context << ": the removal never completes";
    const Result next = Next();
    EXPECT_EQ(next.err, kNone) << context;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
    if (RecordedVersion() == "1.0") {
      ExpectFirstVersion(context);
    } else {
      EXPECT_EQ(Records(), std::vector<std::string>{}) << context;
      EXPECT_EQ(EntriesOf(root_ + "/opt/oskeltest"), std::vector<std::string>{}) << context;
    }
  }
  EXPECT_GT(step, 10);
  EXPECT_EQ(Records(), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_directory(root_));
}

// The next operation waits for the owner of a background operation's folder to end, and meanwhile it
// completes and removes its own folder: nothing is left to undo, and the next operation goes on.
TEST_F(LeftoverOperations, AFolderThatGoesWhileItsOwnerIsWaitedForIsNothingToUndo) {
  StartBackgroundOperation();
  if (HasFatalFailure()) return;
  RunningTool next(root_ + "/usr/sbin/pkgadd", AddArgs(MakeDatastream(UnrelatedPackage())));
  EXPECT_FALSE(next.EndsWithin(1));
  WriteAll(root_ + "/go", "");
  ASSERT_TRUE(next.EndsWithin(30));
  const Result added = next.Wait();
  EXPECT_EQ(added.status, 0) << added.err;
  ExpectBackgroundOuterAndOther();
}

// The next operation cannot read the /proc entry of a leftover's owner that still runs (every call on
// /proc/<pid> and /proc/<pid>/stat fails with EIO, through strace): it cannot know that the owner has
// ended, so it fails naming the entry, and the folder and what was done in it stay as they are; once
// the owner has ended, the next operation goes on.
TEST_F(LeftoverOperations, AnOwnerWhoseProcEntryCannotBeReadIsNotTakenForOneThatHasEnded) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not installed";
  StartBackgroundOperation();
  if (HasFatalFailure()) return;
  const std::string name = leftover_.substr(leftover_.rfind('/') + 1);
  const size_t beforeStart = name.rfind('-'), beforePid = name.rfind('-', beforeStart - 1);
  const std::string entry = "/proc/" + name.substr(beforePid + 1, beforeStart - beforePid - 1);
  const std::string other = MakeDatastream(UnrelatedPackage()), log = root_ + "/strace.log";
  const Result refused = RunEmptyEnvironmentWithin(
      kStrace,
      StraceArguments(log, "all", {"-P", entry, "-P", entry + "/stat", "-e", "inject=all:error=EIO"},
                      root_ + "/usr/sbin/pkgadd", AddArgs(other)),
      kSanitizerBuild ? 60 : 10);
  const std::string trace = read_file(log);
  fs::remove(log);
  ASSERT_NE(trace.find("(INJECTED)"), std::string::npos)
      << "the next operation never read " << entry << ", so nothing was failed:\n"
      << trace << refused.err;
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find(entry + "/stat: " + std::strerror(EIO)), std::string::npos) << refused.err;
  EXPECT_EQ(Staging(), std::vector<std::string>{leftover_.substr(leftover_.rfind('/') + 1)});
  EXPECT_TRUE(fs::exists(leftover_ + "/journal"));
  EXPECT_EQ(read_file(root_ + "/opt/oskeltest/background.txt"), "background\n");
  EXPECT_EQ(EntriesOf(root_ + "/var/sadm/pkg"), (std::vector<std::string>{name, "oskelouter"}));

  WriteAll(root_ + "/go", "");
  const Result added = RunEmptyEnvironmentWithin(root_ + "/usr/sbin/pkgadd", AddArgs(other), 30);
  EXPECT_EQ(added.status, 0) << added.err;
  ExpectBackgroundOuterAndOther();
}

// A package may not deliver a path that names a folder of the package operations: the next operation
// would undo or delete it as one. It is refused before anything changes.
TEST_F(LeftoverOperations, APackagePathNamingAnOperationFolderIsRefused) {
  for (const Item& item : {Item{'f', "/var/sadm/pkg/.stage-oskelother-1-2/journal", "0644", "create /etc\n"},
                           Item{'d', "/var/sadm/pkg/.finished-oskelother-3-4", "0755", ""}}) {
    const std::string& context = item.path;
    PackageSpec spec = Version("1.0");
    spec.items.push_back(item);
    const Result refused = Add(MakeDatastream(spec));
    EXPECT_EQ(refused.status, 1) << context;
    EXPECT_EQ(refused.err, "pkgadd: ERROR: package oskeltest: unsafe path " + item.path +
                               ": it names a folder the package operations keep\n"
                               "Installation of <oskeltest> failed.\n")
        << context;
    EXPECT_EQ(Records(), std::vector<std::string>{}) << context;
    EXPECT_FALSE(fs::exists(root_ + "/opt")) << context;
  }
}

// In a pid namespace whose /proc is the host's, /proc/self names another process than the tool's own
// id: the package database would name the wrong process as its holder, and every tool on the host
// would work within it. pkgadd and pkgrm refuse to run there.
TEST_F(LeftoverOperations, PkgaddAndPkgrmRefuseAPidNamespaceWithoutItsOwnProc) {
  const char unshare[] = "/usr/bin/unshare";
  if (access(unshare, X_OK) != 0) GTEST_SKIP() << unshare << " is not installed";
  const Result probe = RunEmptyEnvironment(unshare, {"--pid", "--fork", "/bin/true"});
  if (probe.status != 0) GTEST_SKIP() << "no pid namespace can be made here: " << probe.err;
  ASSERT_EQ(Add(MakeDatastream(Version("1.0"))).status, 0);
  const std::string update = MakeDatastream(Version("2.0"));
  struct Case {
    std::string command;
    std::vector<std::string> args;
  } const cases[] = {{"pkgadd", AddArgs(update)}, {"pkgrm", RemoveArgs("oskeltest")}};
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--pid", "--fork", root_ + "/usr/sbin/" + c.command};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result refused = RunEmptyEnvironment(unshare, args);
    EXPECT_EQ(refused.status, 1) << c.command << ": " << refused.err;
    const std::string begins = c.command + ": ERROR: /proc/self names process ";
    const std::string ends =
        ", not this one (1): this process namespace has no /proc of its own, and the locks of the "
        "package database and of the service list name their holders by their ids there\n";
    EXPECT_EQ(refused.err.rfind(begins, 0), 0u) << refused.err;
    EXPECT_NE(refused.err.find(ends), std::string::npos) << refused.err;
    ExpectFirstVersion(c.command);
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << c.command;
  }
}

}  // namespace
