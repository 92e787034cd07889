// A package operation that completes has what it installed, and every folder it changed, on disk
// before its staging folder takes its finished name, after which the backups of the files it replaced
// or removed go: a power cut never leaves a new file empty, nor a removed file back, once the only copy
// of the old one is gone. The flushes are watched with strace.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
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
};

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
  ASSERT_TRUE(afterJournal > 0 && afterFinished > afterJournal) << fsyncs;

  for (const int call : {afterJournal, afterFinished}) {
    const std::string context = "fsync " + std::to_string(call) + " of " + std::to_string(fsyncs);
    const Result failed = Traced("usr/sbin/pkgadd", AddArgs(second), "fsync", log,
                                 {"-e", "inject=fsync:error=EIO:when=" + std::to_string(call)});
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

// As a user other than root, files the user may write but not read (mode 0200) and directories it
// may enter and write but not list (0311) install, are recorded and are flushed: flushing needs no
// more rights than writing did.
TEST_F(DurableOperations, WhatTheUserMayWriteButNotReadInstallsAndIsFlushed) {
  uid_t user = geteuid();
  if (user == 0) {
    // nobody, with the group of the same number, owns the root.
    user = 65534;
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0) << entry.path();
    ASSERT_EQ(chown(root_.c_str(), user, user), 0);
    if (RunningTool(kStrace, {"-o", "/dev/null", "/bin/true"}, -1, RLIM_INFINITY, user).Wait().status != 0)
      GTEST_SKIP() << "strace cannot trace as user " << user << " here";
  }
  PackageSpec spec;
  spec.items = {{'d', "hidden", "0311", ""},
                {'f', "hidden/secret", "0200", "secret\n"},
                {'f', "writeonly", "0200", "written\n"}};
  const std::string opt = root_ + "/opt/oskeltest";
  const std::set<std::string> flushed =
      FlushedBeforeFinishing("usr/sbin/pkgadd", AddArgs(MakeDatastream(spec)), user);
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

}  // namespace
