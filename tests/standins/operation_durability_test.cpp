// A package operation that completes has what it installed, and every folder it changed, on disk
// before its staging folder takes its finished name, after which the backups of the files it replaced
// or removed go: a power cut never leaves a new file empty, nor a removed file back, once the only copy
// of the old one is gone. The flushes are watched with strace.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "standin_root.h"
#include "support/read_file.h"
#include "support/svr4_package.h"

namespace {

using namespace standin_test;

// The package with a file that a class-action script installs, and so that this command never
// writes itself.
PackageSpec WithScriptedFile(PackageSpec spec) {
  spec.classes = "none data";
  spec.items.push_back({'d', "data", "0755", ""});
  spec.items.push_back({'f', "data/file", "0644", "data " + spec.version + "\n", "data"});
  spec.scripts["i.data"] = kCopyingClassScript;
  spec.scripts["r.data"] = kRemovingClassScript;
  return spec;
}

class DurableOperations : public PackageOperations {
 protected:
  void SetUp() override {
    PackageOperations::SetUp();
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is not installed";
    if (RunEmptyEnvironment(kStrace, {"-f", "-o", "/dev/null", "/bin/true"}).status != 0)
      GTEST_SKIP() << "strace cannot trace here";
  }

  // Runs `command` under strace (as `user`, when one is given), with `more` strace arguments; returns
  // the result and fills `log` with the trace of the calls named in `calls`, one per line.
  Result Traced(const std::string& command, const std::vector<std::string>& args, const std::string& calls,
                std::vector<std::string>& log, const std::vector<std::string>& more = {},
                uid_t user = static_cast<uid_t>(-1)) {
    const std::string file = root_ + "/strace.log";
    const Result ran = RunningTool(kStrace, StraceArguments(file, calls, more, root_ + "/" + command, args),
                                   -1, RLIM_INFINITY, user)
                           .Wait();
    log.clear();
    std::istringstream lines(read_file(file));
    for (std::string line; std::getline(lines, line);) log.push_back(line);
    fs::remove(file);
    return ran;
  }

  // Runs `command` under strace; returns the paths it flushed (fsync or fdatasync that succeeded, and
  // "syncfs <path>" for a file system flushed through `path`) before it renamed its staging folder to
  // its finished name, or fails the test when it never did.
  std::set<std::string> FlushedBeforeFinishing(const std::string& command,
                                               const std::vector<std::string>& args,
                                               uid_t user = static_cast<uid_t>(-1)) {
    std::vector<std::string> log;
    const Result ran =
        Traced(command, args, "fsync,fdatasync,syncfs,rename,renameat,renameat2", log, {}, user);
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::set<std::string> flushed;
    for (const std::string& line : log) {
      if (line.find("rename") != std::string::npos && line.find(".stage-") != std::string::npos &&
          line.find(".finished-") != std::string::npos)
        return flushed;
      const size_t open = line.find('<'), close = line.find(">)");
      if (open == std::string::npos || close == std::string::npos || line.find(") = 0") == std::string::npos)
        continue;
      const std::string path = line.substr(open + 1, close - open - 1);
      if (line.rfind("fsync(", 0) == 0 || line.rfind("fdatasync(", 0) == 0) flushed.insert(path);
      if (line.rfind("syncfs(", 0) == 0) flushed.insert("syncfs " + path);
    }
    ADD_FAILURE() << command << " never renamed its folder finished";
    return flushed;
  }

  // Sets `user` to the user the tools run as, for whom flushing a directory it cannot open takes a
  // flush of its whole file system: this one, or, as root, nobody (with the group of the same number),
  // who is then given the root. Skips the test where strace cannot trace as that user.
  void ChooseUserOwningTheRoot(uid_t& user) {
    user = geteuid();
    if (user != 0) return;
    user = kNobody;
    GiveRootTo(user);
    if (HasFatalFailure()) return;
    if (RunningTool(kStrace, {"-o", "/dev/null", "/bin/true"}, -1, RLIM_INFINITY, user).Wait().status != 0)
      GTEST_SKIP() << "strace cannot trace as user " << user << " here";
  }

  // Whether strace marked a call of `log` as the one it failed.
  static bool Injected(const std::vector<std::string>& log) {
    return std::any_of(log.begin(), log.end(),
                       [](const std::string& line) { return line.find("(INJECTED)") != std::string::npos; });
  }
};

// The number of the first fsync of `log` after the last one of an operation's journal, and of the
// first after its folder's rename to its finished name, counted from 1; 0 where there is none.
std::pair<int, int> FlushesAfterJournalAndFinished(const std::vector<std::string>& log) {
  int fsyncs = 0, afterJournal = 0, afterFinished = 0;
  for (const std::string& line : log) {
    if (line.find("rename") != std::string::npos && line.find(".finished-") != std::string::npos) {
      afterFinished = fsyncs + 1;
      continue;
    }
    if (line.rfind("fsync(", 0) != 0) continue;
    ++fsyncs;
    if (line.find("/journal>") != std::string::npos) afterJournal = fsyncs + 1;
  }
  return {afterJournal, afterFinished};
}

TEST_F(DurableOperations, WhatACompletedOperationChangedIsOnDiskBeforeItsFolderIsFinished) {
  const std::string opt = root_ + "/opt/oskeltest", record = root_ + "/var/sadm/pkg/oskeltest";
  ASSERT_EQ(Add(MakeDatastream(WithScriptedFile(DefaultPackage()))).status, 0);
  struct Case {
    std::string name;
    std::string command;
    std::vector<std::string> args;
    std::vector<std::string> flushed;
  } cases[] = {
      {"update",
       "usr/sbin/pkgadd",
       AddArgs(MakeDatastream(WithScriptedFile(SecondVersion()))),
       {opt + "/bin/tool", opt + "/etc.conf", opt + "/new.txt", opt + "/data/file", opt, opt + "/bin",
        opt + "/data", record + "/pkginfo", record + "/pkgmap", record, root_ + "/var/sadm/pkg"}},
      // The folders it emptied went too: their parent's entry is what stays on disk.
      {"removal", "usr/sbin/pkgrm", RemoveArgs("oskeltest"), {opt, root_ + "/var/sadm/pkg"}},
  };
  for (const Case& c : cases) {
    const std::set<std::string> flushed = FlushedBeforeFinishing(c.command, c.args);
    for (const auto& path : c.flushed) EXPECT_EQ(flushed.count(path), 1u) << c.name << ": " << path;
  }
  EXPECT_EQ(Records(), std::vector<std::string>{});
}

// A flush that fails once the operation is complete, of what it changed or of its folder's finished
// name, fails the operation, which is undone: the files it installed may not be on disk, and the
// backups of those it replaced must not go.
TEST_F(DurableOperations, AFailedFlushOfACompleteOperationUndoesIt) {
  const std::string first = MakeDatastream(DefaultPackage()), second = MakeDatastream(SecondVersion());
  ASSERT_EQ(Add(first).status, 0);
  // The fsync calls of a plain update, in order: the flushes of the complete operation come after the
  // last line of its journal, and one after the rename to its finished name.
  std::vector<std::string> log;
  const Result plain = Traced("usr/sbin/pkgadd", AddArgs(second), "fsync,rename,renameat,renameat2", log);
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(Add(first).status, 0);
  const auto [afterJournal, afterFinished] = FlushesAfterJournalAndFinished(log);
  const int fsyncs = static_cast<int>(std::count_if(
      log.begin(), log.end(), [](const std::string& line) { return line.rfind("fsync(", 0) == 0; }));
  ASSERT_TRUE(afterJournal > 0 && afterFinished > afterJournal) << fsyncs;

  for (const int call : {afterJournal, afterFinished}) {
    const std::string context = "fsync " + std::to_string(call) + " of " + std::to_string(fsyncs);
    const Result failed = Traced("usr/sbin/pkgadd", AddArgs(second), "fsync", log,
                                 {"-e", "inject=fsync:error=EIO:when=" + std::to_string(call)});
    EXPECT_TRUE(Injected(log)) << context << ": the call was not reached";
    EXPECT_EQ(failed.status, 1) << context << ": " << failed.err;
    EXPECT_NE(failed.err.find("pkgadd: ERROR: cannot mark the operation complete: cannot flush "),
              std::string::npos)
        << context << ": " << failed.err;
    EXPECT_NE(failed.err.find(std::string(" to disk: ") + std::strerror(EIO) +
                              "\nInstallation of <oskeltest> failed.\n"),
              std::string::npos)
        << context << ": " << failed.err;
    ExpectWholeOrAbsent(DefaultPackage(), context);
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
  }
}

// A package of what a user other than root may write but not read: a directory it may enter and
// write but not list (0311) and files of mode 0200.
PackageSpec WriteOnlyPackage() {
  PackageSpec spec;
  spec.items = {{'d', "hidden", "0311", ""},
                {'f', "hidden/secret", "0200", "secret\n"},
                {'f', "writeonly", "0200", "written\n"}};
  return spec;
}

// As a user other than root, files the user may write but not read (mode 0200) and directories it
// may enter and write but not list (0311) install, are recorded and are flushed: flushing needs no
// more rights than writing did.
TEST_F(DurableOperations, WhatTheUserMayWriteButNotReadInstallsAndIsFlushed) {
  uid_t user = 0;
  ChooseUserOwningTheRoot(user);
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string opt = root_ + "/opt/oskeltest";
  const std::set<std::string> flushed =
      FlushedBeforeFinishing("usr/sbin/pkgadd", AddArgs(MakeDatastream(WriteOnlyPackage())), user);
  EXPECT_EQ(RecordedVersion(), "1.0");
  EXPECT_EQ(ModeOf(opt + "/hidden"), S_IFDIR | 0311u);
  EXPECT_EQ(ModeOf(opt + "/hidden/secret"), S_IFREG | 0200u);
  EXPECT_EQ(ModeOf(opt + "/writeonly"), S_IFREG | 0200u);
  for (const std::string& path : {opt + "/writeonly", opt + "/hidden/secret", opt})
    EXPECT_EQ(flushed.count(path), 1u) << path;
  // The directory it cannot open is flushed with its file system.
  EXPECT_TRUE(std::any_of(flushed.begin(), flushed.end(),
                          [](const std::string& path) { return path.rfind("syncfs ", 0) == 0; }));
}

// An undo whose flush fails keeps its folder with the journal, named in a warning: the flush of what
// it put back (the folder keeps its staging name, and the next operation undoes it again), or the
// flush of the folder's new name once it is undone (the folder stays finished, and the next operation
// deletes it). The old version is whole throughout.
TEST_F(DurableOperations, AFailedFlushOfAnUndoKeepsItsFolderForTheNextOperation) {
  const std::string first = MakeDatastream(DefaultPackage());
  PackageSpec failing = SecondVersion();
  failing.scripts["postinstall"] = "exit 1\n";
  const std::string update = MakeDatastream(failing);
  ASSERT_EQ(Add(first).status, 0);
  // A failed update, its fsync calls in order: the undo's flushes come after the last line of its
  // journal, and one after the rename to its finished name.
  std::vector<std::string> log;
  const Result plain = Traced("usr/sbin/pkgadd", AddArgs(update), "fsync,rename,renameat,renameat2", log);
  ASSERT_EQ(plain.status, 1) << plain.err;
  const auto [afterJournal, afterFinished] = FlushesAfterJournalAndFinished(log);
  ASSERT_TRUE(afterJournal > 0 && afterFinished > afterJournal);
  const std::string failed =
      "pkgadd: ERROR: postinstall of oskeltest failed with exit status 1\n"
      "Installation of <oskeltest> failed.\n";
  const std::string records = root_ + "/var/sadm/pkg";

  for (const int call : {afterJournal, afterFinished}) {
    const bool named = call == afterFinished;
    const std::string context = named ? "the flush of the undone folder's new name" : "the flush of the undo";
    const Result ended = Traced("usr/sbin/pkgadd", AddArgs(update), "fsync", log,
                                {"-e", "inject=fsync:error=EIO:when=" + std::to_string(call)});
    EXPECT_TRUE(Injected(log)) << context << ": the call was not reached";
    EXPECT_EQ(ended.status, 1) << context << ": " << ended.err;
    EXPECT_EQ(RecordedVersion(), "1.0") << context;
    EXPECT_EQ(read_file(root_ + "/opt/oskeltest/bin/tool"), DefaultPackage().items[1].content) << context;
    const std::vector<std::string> kept = Staging();
    ASSERT_EQ(kept.size(), 1u) << context << ": " << ended.err;
    const std::string folder = records + "/" + kept[0];
    EXPECT_TRUE(fs::exists(folder + "/journal")) << context;
    if (named) {
      ASSERT_EQ(kept[0].rfind(".finished-oskeltest-", 0), 0u) << context;
      const std::string staged = records + "/.stage-" + kept[0].substr(std::strlen(".finished-"));
      EXPECT_EQ(ended.err, "pkgadd: WARNING: cannot mark " + staged + " as undone: its new name " + folder +
                               " cannot be had on disk, so it stays: cannot flush " + records +
                               " to disk: " + std::strerror(EIO) + "\n" + failed)
          << context;
    } else {
      ASSERT_EQ(kept[0].rfind(".stage-oskeltest-", 0), 0u) << context;
      EXPECT_EQ(
          ended.err.rfind("pkgadd: WARNING: cannot have what the undo changed on disk: cannot flush ", 0), 0u)
          << context << ": " << ended.err;
      EXPECT_NE(
          ended.err.find(std::string(" to disk: ") + std::strerror(EIO) + "\npkgadd: WARNING: " + folder +
                         " keeps what could not be undone yet, with its journal; the next pkgadd or pkgrm "
                         "undoes it once it can, and stops until then\n" +
                         failed),
          std::string::npos)
          << context << ": " << ended.err;
    }
    const Result next = Next();
    EXPECT_EQ(next.err, kNone) << context;
    ExpectWholeOrAbsent(DefaultPackage(), context + ", then the next operation");
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
  }
}

// As a user other than root, a directory that cannot be opened is flushed with its whole file system
// (syncfs): should that flush fail, the operation fails and is undone, as for any other flush.
TEST_F(DurableOperations, AFailedFlushOfTheFileSystemOfADirectoryItCannotOpenUndoesTheOperation) {
  uid_t user = 0;
  ChooseUserOwningTheRoot(user);
  if (HasFatalFailure() || IsSkipped()) return;
  std::vector<std::string> log;
  const Result failed = Traced("usr/sbin/pkgadd", AddArgs(MakeDatastream(WriteOnlyPackage())), "syncfs", log,
                               {"-e", "inject=syncfs:error=EIO:when=1"}, user);
  EXPECT_TRUE(Injected(log)) << "no file system was flushed";
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_EQ(failed.err,
            "pkgadd: ERROR: cannot mark the operation complete: cannot flush the file system of " + root_ +
                "/opt/oskeltest/hidden to disk: " + std::strerror(EIO) +
                "\nInstallation of <oskeltest> failed.\n");
  EXPECT_EQ(Records(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(root_ + "/opt/oskeltest/hidden"));
  EXPECT_FALSE(fs::exists(root_ + "/opt/oskeltest/writeonly"));
}

// As a user other than root, with the system root itself a directory the user may enter and write but
// not list (0311): the root, whose folder a package's top directory changes, cannot be opened to be
// flushed, and the folder above it is no part of the root, so nothing there is opened in its stead. The
// install fails saying so and keeps its folder; once the root may be listed again, the next operation
// undoes it.
TEST_F(DurableOperations, TheRootIsNeverFlushedThroughTheFolderAboveIt) {
  uid_t user = 0;
  ChooseUserOwningTheRoot(user);
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string file = MakeDatastream(DefaultPackage());
  ASSERT_EQ(chmod(root_.c_str(), 0311), 0);
  std::vector<std::string> log;
  const Result failed = Traced("usr/sbin/pkgadd", AddArgs(file), "open,openat,openat2", log, {}, user);
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_NE(failed.err.find("pkgadd: ERROR: cannot mark the operation complete: cannot flush " + root_ +
                            "/ to disk: it cannot be opened (Permission denied), and nothing above it lies "
                            "in the system root\n"),
            std::string::npos)
      << failed.err;
  const std::string above = "<" + fs::path(root_).parent_path().string() + ">";
  for (const std::string& line : log) EXPECT_EQ(line.find(above), std::string::npos) << line;
  EXPECT_EQ(RecordedVersion(), "");

  const Result next =
      RunningTool(root_ + "/usr/sbin/pkgrm", RemoveArgs("oskelnone"), -1, RLIM_INFINITY, user).Wait();
  EXPECT_EQ(next.err, kNone);
  EXPECT_EQ(Staging(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(root_ + "/opt"));
}

// A package directory of mode 0311 that is the top of a file system of its own, to which nobody's
// pkgadd writes a file: the directory cannot be opened to be flushed, and no folder above it lies on
// its file system. The failure names that, not only the refused open; the operation is undone.
TEST_F(DurableOperations, AFlushThatNoFolderOfTheFileSystemCanReachSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "only root mounts a file system and runs a tool as another user";
  for (const char* tool : {kUnshare, kSetpriv})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  PackageSpec spec = DefaultPackage();
  spec.items.push_back({'d', "data", "0311", ""});
  spec.items.push_back({'f', "data/file", "0644", "data\n"});
  const std::string file = MakeDatastream(spec);
  const std::string data = root_ + "/opt/oskeltest/data";
  fs::create_directories(data);
  WriteAll(root_ + "/var/sadm/install/.lockfile", "");
  fs::create_directories(root_ + "/var/sadm/pkg");
  GiveRootTo(kNobody);
  if (HasFatalFailure()) return;

  // In a mount namespace of its own, which goes with the command: a tmpfs at the package's directory.
  std::vector<std::string> args = {
      "--mount",
      "--propagation",
      "private",
      "/bin/sh",
      "-c",
      "m=$1; shift; mount -t tmpfs -o mode=0311,uid=65534,gid=65534 tmpfs \"$m\" "
      "&& exec \"$@\"",
      "sh",
      data,
      kSetpriv,
      "--reuid=65534",
      "--regid=65534",
      "--clear-groups",
      "--",
      root_ + "/usr/sbin/pkgadd"};
  for (const auto& arg : AddArgs(file)) args.push_back(arg);
  const Result failed = RunEmptyEnvironmentWithin(kUnshare, args, 30);
  if (failed.err.find("mount: ") == 0) GTEST_SKIP() << "cannot mount a tmpfs here: " << failed.err;
  EXPECT_EQ(failed.status, 1) << failed.err;
  const std::string reason =
      "cannot flush " + data +
      " to disk: it cannot be opened (Permission denied), and the folders above it lie "
      "on another file system";
  EXPECT_NE(failed.err.find("pkgadd: ERROR: cannot mark the operation complete: " + reason + "\n"),
            std::string::npos)
      << failed.err;
  EXPECT_EQ(RecordedVersion(), "");

  // Its file system gone with the namespace, what the operation left is undone.
  EXPECT_EQ(Next().err, kNone);
  EXPECT_EQ(Staging(), std::vector<std::string>{});
  EXPECT_EQ(RecordedVersion(), "");
}

}  // namespace
