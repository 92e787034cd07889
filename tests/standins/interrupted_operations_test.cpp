// Package operations of the stand-ins ended at any moment: by a failing script, a signal, a broken
// output pipe, SIGKILL or a full disk while they undo. Whatever ends them, the files they replaced
// or removed are back in place, or kept in their staging folder until the next pkgadd or pkgrm puts
// them back; a staging folder is never deleted while it holds the only copy of a file.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin_root.h"
#include "support/read_file.h"
#include "support/svr4_package.h"

namespace {

using namespace standin_test;

const int kDataFiles = 4;

// The package in version 1.0 or 2.0: a tool replaced by 2.0, a file that 2.0 no longer lists, a file
// new in 2.0, and data files that class-action scripts install and remove, larger in 1.0 than in
// 2.0, so that a disk that the 2.0 ones leave full has no room to put the 1.0 ones back.
PackageSpec Version(const std::string& version) {
  const bool first = version == "1.0";
  PackageSpec spec = first ? DefaultPackage() : SecondVersion();
  spec.version = version;
  spec.classes = "none data";
  if (!first) spec.items.erase(spec.items.begin() + 2);  // etc.conf
  spec.items.push_back({'d', "data", "0755", ""});
  for (int n = 1; n <= kDataFiles; ++n)
    spec.items.push_back({'f', "data/file" + std::to_string(n), "0644",
                          std::string(first ? 64 << 10 : 1 << 10, static_cast<char>('a' + n)), "data"});
  spec.scripts["i.data"] = kCopyingClassScript;
  spec.scripts["r.data"] = kRemovingClassScript;
  return spec;
}

// How a case ends the operation: the script at its moment (the update's postinstall, or the
// removal's r.data once it has removed the data files) fails, fills the disk and fails, or shows
// that it runs (a file "running") and waits for a line from the FIFO "go" while the test sends a
// signal or closes the operation's output.
enum class End { kFailingScript, kSigterm, kBrokenPipe, kSigkill, kFullDisk };

std::string ScriptEnding(End end) {
  switch (end) {
    case End::kFailingScript:
      return "exit 1\n";
    case End::kFullDisk:
      return "cat /dev/zero > \"$PKG_INSTALL_ROOT/opt/fill\" 2>/dev/null\nexit 1\n";
    default:
      return "touch \"$PKG_INSTALL_ROOT/running\"\nread line < \"$PKG_INSTALL_ROOT/go\"\nexit 0\n";
  }
}

// A root whose package records lie on another file system than the packages' files (as in
// CrossDevicePackageOperations), with opt/ a small tmpfs of its own that a script can fill, where one
// can be mounted.
class UndoneOperations : public CrossDevicePackageOperations {
 protected:
  void SetUp() override {
    CrossDevicePackageOperations::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(root_ + "/opt");
    mounted_ = mount("tmpfs", (root_ + "/opt").c_str(), "tmpfs", 0, "size=1m") == 0;
    mountError_ = mounted_ ? "" : std::strerror(errno);
  }

  void TearDown() override {
    if (mounted_) umount2((root_ + "/opt").c_str(), MNT_DETACH);
    CrossDevicePackageOperations::TearDown();
  }

  // Version 1.0 installed (over itself, when it is), with `ending` after the removal of its data
  // files; nothing is done when it is installed so already.
  void InstallFirst(const std::string& ending) {
    if (RecordedVersion() == "1.0" && ending == installedEnding_) return;
    PackageSpec first = Version("1.0");
    first.scripts["r.data"] += ending;
    const Result added = Add(MakeDatastream(first));
    ASSERT_EQ(added.status, 0) << added.err;
    installedEnding_ = ending;
  }

  // `version` is whole as it was installed: every path with its content and mode, its record, no
  // path of the other version and no staging folder; or (empty) the package is wholly absent.
  void ExpectWhole(const std::string& version, const std::string& context) {
    EXPECT_EQ(RecordedVersion(), version) << context;
    EXPECT_EQ(fs::exists(root_ + "/var/sadm/pkg/oskeltest/pkgmap"), !version.empty()) << context;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
    std::vector<Item> items = Version("1.0").items, second = Version("2.0").items;
    items.insert(items.end(), second.begin(), second.end());
    const std::vector<Item> own = version.empty() ? std::vector<Item>{} : Version(version).items;
    for (const Item& item : items) {
      const std::string path = item.path.substr(0, item.path.find('='));
      const std::string real = root_ + "/opt/oskeltest/" + path;
      const auto listed =
          std::find_if(own.begin(), own.end(), [&item](const Item& o) { return o.path == item.path; });
      if (listed == own.end()) {
        EXPECT_EQ(ModeOf(real), 0u) << context << ": " << path;
      } else if (item.type == 's') {
        EXPECT_EQ(fs::read_symlink(real), "tool") << context;
      } else {
        EXPECT_EQ(ModeOf(real), (item.type == 'd' ? S_IFDIR : S_IFREG) | std::stoul(item.mode, nullptr, 8))
            << context << ": " << path;
        EXPECT_TRUE(item.type == 'd' || read_file(real) == listed->content) << context << ": " << path;
      }
    }
  }

  bool mounted_ = false;
  std::string mountError_;
  std::string installedEnding_;
};

// {update 1.0 -> 2.0, removal} x every way to end it: afterwards, version 1.0 is whole, at once or
// once the next pkgadd has run; while the disk stays full, the next pkgadd refuses, naming the
// staging folder, and deletes nothing.
TEST_F(UndoneOperations, WhateverEndsAnOperationTheOldVersionIsWholeOnceTheNextOneHasRun) {
  const std::string other = MakeDatastream(UnrelatedPackage());
  const std::string go = root_ + "/go";
  const auto undone = [](int number) {
    return std::string("interrupted by a signal (") + strsignal(number) + "); its changes were undone\n";
  };
  struct Case {
    std::string name;
    bool update;
    End end;
    int status;
    // The whole standard error, or (kFullDisk) the text it begins with.
    std::string err;
  } cases[] = {
      {"update, failing script", true, End::kFailingScript, 1,
       "pkgadd: ERROR: postinstall of oskeltest failed with exit status 1\n"
       "Installation of <oskeltest> failed.\n"},
      {"update, SIGTERM", true, End::kSigterm, 128 + SIGTERM,
       "pkgadd: ERROR: " + undone(SIGTERM) + "Installation of <oskeltest> failed.\n"},
      {"update, broken pipe", true, End::kBrokenPipe, 128 + SIGPIPE,
       "pkgadd: ERROR: " + undone(SIGPIPE) + "Installation of <oskeltest> failed.\n"},
      {"update, SIGKILL", true, End::kSigkill, 128 + SIGKILL, ""},
      {"update, full disk", true, End::kFullDisk, 1, "pkgadd: WARNING: cannot put back " + root_},
      {"removal, failing script", false, End::kFailingScript, 1,
       "pkgrm: ERROR: class action script r.data of oskeltest failed with exit status 1\n"
       "Removal of <oskeltest> failed.\n"},
      {"removal, SIGTERM", false, End::kSigterm, 128 + SIGTERM,
       "pkgrm: ERROR: " + undone(SIGTERM) + "Removal of <oskeltest> failed.\n"},
      {"removal, broken pipe", false, End::kBrokenPipe, 128 + SIGPIPE,
       "pkgrm: ERROR: " + undone(SIGPIPE) + "Removal of <oskeltest> failed.\n"},
      {"removal, SIGKILL", false, End::kSigkill, 128 + SIGKILL, ""},
      {"removal, full disk", false, End::kFullDisk, 1, "pkgrm: WARNING: cannot put back " + root_},
  };
  for (const Case& c : cases) {
    if (c.end == End::kFullDisk && !mounted_) continue;
    const std::string& context = c.name;
    InstallFirst(c.update ? "" : ScriptEnding(c.end));
    if (HasFatalFailure()) return;
    std::string update;
    if (c.update) {
      PackageSpec second = Version("2.0");
      second.scripts["postinstall"] = ScriptEnding(c.end);
      update = MakeDatastream(second);
    }

    const bool pausing = c.end == End::kSigterm || c.end == End::kBrokenPipe || c.end == End::kSigkill;
    fs::remove(root_ + "/running");
    int release = -1;
    if (pausing) {
      ASSERT_EQ(mkfifo(go.c_str(), 0600), 0) << context;
      // Open for reading and writing: the script's open never waits, its read waits for a line.
      release = open(go.c_str(), O_RDWR | O_CLOEXEC);
    }
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    Result ended;
    {
      RunningTool tool(root_ + (c.update ? "/usr/sbin/pkgadd" : "/usr/sbin/pkgrm"),
                       c.update ? AddArgs(update) : RemoveArgs("oskeltest"), output[1]);
      close(output[1]);
      if (pausing) {
        EXPECT_TRUE(AppearsWithin10s(root_ + "/running")) << context;
        if (c.end == End::kSigterm) kill(tool.pid(), SIGTERM);
        if (c.end == End::kSigkill) kill(-tool.pid(), SIGKILL);
        if (c.end == End::kBrokenPipe) close(output[0]);
        EXPECT_EQ(write(release, "\n", 1), 1) << context;
      }
      ended = tool.Wait();
    }
    if (c.end != End::kBrokenPipe) close(output[0]);
    if (pausing) {
      close(release);
      fs::remove(go);
    }
    EXPECT_EQ(ended.status, c.status) << context << ": " << ended.err;
    if (c.end == End::kFullDisk) {
      EXPECT_EQ(ended.err.rfind(c.err, 0), 0u) << context << ": " << ended.err;
    } else if (c.end != End::kSigkill) {
      EXPECT_EQ(ended.err, c.err) << context;
    }

    if (c.end == End::kSigkill || c.end == End::kFullDisk) {
      // What was not put back waits in the staging folder.
      const std::vector<std::string> staging = Staging();
      EXPECT_EQ(staging.size(), 1u) << context;
      const std::string folder = root_ + "/var/sadm/pkg/" + (staging.empty() ? "(none)" : staging[0]);
      if (c.end == End::kFullDisk) {
        EXPECT_NE(ended.err.find(folder), std::string::npos) << context << ": " << ended.err;
        // The next operation cannot undo it either while the disk stays full: it stops, naming the
        // folder, and deletes nothing.
        const Result refused = Add(other);
        EXPECT_EQ(refused.status, 1) << context << ": " << refused.err;
        EXPECT_NE(refused.err.find("pkgadd: ERROR: cannot undo the unfinished package operation kept in " +
                                   folder + ": "),
                  std::string::npos)
            << context << ": " << refused.err;
        EXPECT_EQ(refused.out, "") << context;
        EXPECT_EQ(Staging(), staging) << context;
        EXPECT_TRUE(fs::exists(folder + "/journal")) << context;
        fs::remove(root_ + "/opt/fill");
      }
      const Result next = Add(other);
      EXPECT_EQ(next.status, 0) << context << ": " << next.err;
      EXPECT_EQ(read_file(root_ + "/opt/oskeltest/other.txt"), "other\n") << context;
    }
    ExpectWhole("1.0", context);
  }
  if (!mounted_) GTEST_SKIP() << "the full-disk cases need a tmpfs at opt/ (" << mountError_ << ")";
}

// A kill at each step of writing the journal: before an entry, after it (before its change), after
// the change, and once the journal has ended. The next operation leaves the package whole: in its
// old version, or, once the journal had ended, in its new state. A sanitizer build, where each run
// takes seconds, kills at every fifth step only.
TEST_F(UndoneOperations, AKillAtEachStepOfTheJournalLeavesWhatTheNextOperationUndoes) {
  const std::string update = MakeDatastream(Version("2.0"));
  const std::string faults = root_ + "/etc/standins/faults.conf";
  for (const bool updating : {true, false}) {
    const std::string operation = updating ? "update" : "removal";
    const std::string completed = updating ? "2.0" : "";
    int step = 1;
    bool undone = false;
    for (;; step += kSanitizerBuild ? 5 : 1) {
      const std::string context = operation + ", killed at step " + std::to_string(step);
      InstallFirst("");
      if (HasFatalFailure()) return;
      WriteAll(faults, "kill-at-journal-step=" + std::to_string(step) + "\n");
      const Result ended = updating ? Add(update) : Remove("oskeltest");
      fs::remove(faults);
      if (ended.status == 0) {
        ExpectWhole(completed, context + " (it was not)");
        break;
      }
      EXPECT_EQ(ended.status, 128 + SIGKILL) << context << ": " << ended.err;
      ASSERT_LT(step, 500) << context << ": the operation never completes";
      const Result next = Remove("oskelnone");
      EXPECT_EQ(next.err, "pkgrm: ERROR: no package associated with <oskelnone>\n") << context;
      undone = undone || RecordedVersion() == "1.0";
      ExpectWhole(RecordedVersion() == "1.0" ? "1.0" : completed, context);
    }
    // The steps before the record went or came were undone.
    EXPECT_TRUE(undone) << operation;
    EXPECT_GT(step, 10) << operation;
  }
}

// A faults.conf whose setting a command cannot use (a step that is not a number, a path to stop at that
// is not absolute) fails pkgadd and pkgrm as they start, naming it, before they change anything: a hook
// the tests asked for never goes unnoticed.
TEST_F(PackageOperations, AFaultsSettingThatCannotBeUsedFailsTheCommandBeforeAnyChange) {
  const std::string faults = root_ + "/etc/standins/faults.conf";
  const std::string file = MakeDatastream(DefaultPackage());
  struct Case {
    std::string setting;
    std::string refusal;
  } const cases[] = {
      {"kill-at-journal-step=x", "kill-at-journal-step \"x\" is not a number"},
      {"stop-before-changing=opt/oskeltest/bin",
       "stop-before-changing \"opt/oskeltest/bin\" is not an absolute path"},
  };
  for (const Case& c : cases) {
    const std::string& context = c.setting;
    WriteAll(faults, c.setting + "\n");
    const Result added = Add(file);
    EXPECT_EQ(added.status, 1) << context;
    EXPECT_EQ(added.err, "pkgadd: ERROR: " + faults + ": " + c.refusal + "\n") << context;
    EXPECT_FALSE(fs::exists(root_ + "/opt")) << context;
    const Result removed = Remove("oskelnone");
    EXPECT_EQ(removed.err, "pkgrm: ERROR: " + faults + ": " + c.refusal + "\n") << context;
    fs::remove(faults);
    EXPECT_EQ(Records(), std::vector<std::string>{}) << context;
  }
}

}  // namespace
