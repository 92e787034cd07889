// A package operation that completes has what it installed, and every folder it changed, on disk
// before its staging folder takes its finished name, after which the backups of the files it replaced
// or removed go: a power cut never leaves a new file empty, nor a removed file back, once the only copy
// of the old one is gone. The flushes are watched with strace.

#include <unistd.h>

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

const char kStrace[] = "/usr/bin/strace";

// The package with a file that a class-action script installs, and so that this command never
// writes itself.
PackageSpec WithScriptedFile(PackageSpec spec) {
  spec.classes = "none data";
  spec.items.push_back({'d', "data", "0755", ""});
  spec.items.push_back({'f', "data/file", "0644", "data " + spec.version + "\n", "data"});
  spec.scripts["i.data"] = "while read source target; do cp \"$source\" \"$target\" || exit 1; done\n";
  spec.scripts["r.data"] = "while read path; do rm -f \"$path\"; done\n";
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

  // Runs `command` under strace; returns the paths it flushed (fsync or fdatasync that succeeded)
  // before it renamed its staging folder to its finished name, or fails the test when it never did.
  std::set<std::string> FlushedBeforeFinishing(const std::string& command,
                                               const std::vector<std::string>& args) {
    const std::string log = root_ + "/strace.log";
    std::vector<std::string> traced = {
        "-f",          "-y", "-qq",
        "-o",          log,  "-e",
        "signal=none", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2"};
    // LeakSanitizer cannot work in a traced process, and ends it.
    if (kSanitizerBuild) traced.insert(traced.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0"});
    traced.push_back(root_ + "/" + command);
    traced.insert(traced.end(), args.begin(), args.end());
    const Result ran = RunEmptyEnvironment(kStrace, traced);
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::set<std::string> flushed;
    std::istringstream lines(read_file(log));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("rename") != std::string::npos && line.find("/.stage-") != std::string::npos &&
          line.find("/.finished-") != std::string::npos)
        return flushed;
      const size_t open = line.find('<'), close = line.find(">)");
      if ((line.find(" fsync(") != std::string::npos || line.find(" fdatasync(") != std::string::npos) &&
          open != std::string::npos && close != std::string::npos && line.find(") = 0") != std::string::npos)
        flushed.insert(line.substr(open + 1, close - open - 1));
    }
    ADD_FAILURE() << command << " never renamed its folder finished:\n" << read_file(log);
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

}  // namespace
