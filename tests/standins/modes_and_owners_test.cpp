// The modes and owners pkgadd gives and an undo gives back: each goes to the file that was opened, even
// where something else has taken its path since; each is read back, and one the kernel did not give
// fails the step; and each is changed only where it differs, so that an undo needs no more rights than
// the state it finds.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin_root.h"
#include "support/read_file.h"
#include "support/svr4_package.h"

namespace {

using namespace standin_test;

// The test package with a directory "keep" of mode `keptMode`.
PackageSpec WithKept(const std::string& version, const std::string& keptMode) {
  PackageSpec spec = DefaultPackage();
  spec.version = version;
  spec.items.push_back({'d', "keep", keptMode, ""});
  return spec;
}

class ModesAndOwners : public PackageOperationsBesideAFolder {
 protected:
  std::string keep() const { return root_ + "/opt/oskeltest/keep"; }
  std::string faults() const { return root_ + "/etc/standins/faults.conf"; }

  // Skips the test where the tools cannot run as nobody, to whom the root is then given.
  void RunAsNobody() {
    if (geteuid() != 0) GTEST_SKIP() << "only root runs a tool as another user";
    GiveRootTo(kNobody);
  }

  // A leftover of an update to 2.0 that gives "keep" the mode 0700 and is killed in its postinstall:
  // its journal has "keep" get back 0750. False when it cannot be left.
  bool LeaveKilledUpdate(uid_t user = static_cast<uid_t>(-1)) {
    PackageSpec killed = WithKept("2.0", "0700");
    killed.scripts["postinstall"] = "kill -KILL $PPID\n";
    const std::string file = MakeDatastream(killed);
    RunningTool update(root_ + "/usr/sbin/pkgadd", AddArgs(file), -1, RLIM_INFINITY, user);
    return update.EndsWithin(30) && update.Wait().status == 128 + SIGKILL && Staging().size() == 1;
  }
};

// pkgadd, then the undo of a killed update, stopped where each has opened "keep" and is about to give it
// a mode; meanwhile "keep" is moved aside within the root and a link to a folder outside takes its
// place. The mode goes to the directory that was opened, now aside; the folder outside keeps its own.
TEST_F(ModesAndOwners, AChangeGoesToTheFileItOpenedThoughALinkHasTakenItsPlace) {
  const std::string decoy = outside_ + "/decoy";
  const std::string aside = root_ + "/opt/oskeltest/aside";
  struct Case {
    std::string name;
    // Lays what the command needs; false when it cannot.
    std::function<bool()> prepare;
    // The command that gives "keep" a mode.
    std::string command;
    std::vector<std::string> args;
    mode_t given;
    std::string err;
  } const cases[] = {
      {"the install of a package that keeps the directory", [] { return true; }, "usr/sbin/pkgadd",
       AddArgs(MakeDatastream(WithKept("2.0", "0700"))), 0700, ""},
      {"the undo of an update killed after it changed the directory's mode",
       [&] { return LeaveKilledUpdate(); }, "usr/sbin/pkgrm", RemoveArgs("oskelnone"), 0750, kNone},
  };
  for (const Case& c : cases) {
    const std::string& context = c.name;
    fs::remove_all(root_ + "/opt");
    fs::remove_all(root_ + "/var/sadm/pkg");
    fs::remove_all(decoy);
    ASSERT_EQ(Add(MakeDatastream(WithKept("1.0", "0750"))).status, 0) << context;
    fs::create_directories(decoy);
    ASSERT_EQ(chmod(decoy.c_str(), 0755), 0);

    ASSERT_TRUE(c.prepare()) << context;
    WriteAll(faults(), "stop-before-changing=/opt/oskeltest/keep\n");
    RunningTool tool(root_ + "/" + c.command, c.args);
    ASSERT_TRUE(tool.StopsWithin(10)) << context << ": it did not stop before changing " << keep();
    fs::remove(faults());
    fs::rename(keep(), aside);
    fs::create_directory_symlink(decoy, keep());
    kill(tool.pid(), SIGCONT);
    ASSERT_TRUE(tool.EndsWithin(30)) << context;
    const Result ended = tool.Wait();
    EXPECT_EQ(ended.err, c.err) << context;
    EXPECT_EQ(ModeOf(aside), S_IFDIR | c.given) << context;
    EXPECT_EQ(ModeOf(decoy), S_IFDIR | 0755u) << context;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
  }
}

// As nobody, a package file of mode 2755 in a set-group-id folder of a group nobody is not in: the new
// file takes the folder's group, and the kernel gives it the mode without its set-group-id bit. That
// mode did not take: the install fails saying so, and is undone.
TEST_F(ModesAndOwners, AModeTheKernelDidNotGiveFailsTheInstall) {
  RunAsNobody();
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string base = root_ + "/opt/oskeltest";
  fs::create_directories(base);
  ASSERT_EQ(chown(base.c_str(), kNobody, 0), 0);
  ASSERT_EQ(chmod(base.c_str(), 02775), 0);
  ASSERT_EQ(chown((root_ + "/opt").c_str(), kNobody, kNobody), 0);
  PackageSpec spec = DefaultPackage();
  spec.items.push_back({'f', "shared.sh", "2755", "#!/bin/sh\n"});
  const std::string file = MakeDatastream(spec);

  const Result failed =
      RunningTool(root_ + "/usr/sbin/pkgadd", AddArgs(file), -1, RLIM_INFINITY, kNobody).Wait();
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_EQ(failed.err, "pkgadd: ERROR: cannot give " + base +
                            "/shared.sh the mode 2755: it has the mode 0755 after the change\n"
                            "Installation of <oskeltest> failed.\n");
  EXPECT_EQ(Records(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(base + "/shared.sh"));
  EXPECT_FALSE(fs::exists(base + "/bin"));
  EXPECT_EQ(ModeOf(base), S_IFDIR | 02775u);
}

// As nobody, with the package records in a set-group-id folder of a group nobody is not in: an update
// copies the 2755 file a class-action script will replace aside, and the copy takes that group, so the
// kernel gives it the mode without its set-group-id bit. The backup would not be the file it stands
// for: the update fails naming the mode that did not take, and the version installed stays whole.
TEST_F(ModesAndOwners, ABackupWhoseModeDidNotTakeFailsTheUpdateSayingWhy) {
  const std::string records = root_ + "/var/sadm/pkg";
  fs::create_directories(records);
  fs::create_directories(root_ + "/var/sadm/install");
  RunAsNobody();
  if (HasFatalFailure() || IsSkipped()) return;
  const auto version = [](const std::string& number) {
    PackageSpec spec = DefaultPackage();
    spec.version = number;
    spec.classes = "none data";
    spec.items.push_back({'f', "shared.sh", "2755", "#!/bin/sh\n# " + number + "\n", "data"});
    spec.scripts["i.data"] = kCopyingClassScript;
    return spec;
  };
  const std::string first = MakeDatastream(version("1.0")), second = MakeDatastream(version("2.0"));
  ASSERT_EQ(chown(records.c_str(), kNobody, 0), 0);
  ASSERT_EQ(chmod(records.c_str(), 02775), 0);
  const Result installed =
      RunningTool(root_ + "/usr/sbin/pkgadd", AddArgs(first), -1, RLIM_INFINITY, kNobody).Wait();
  ASSERT_EQ(installed.status, 0) << installed.err;
  const std::string shared = root_ + "/opt/oskeltest/shared.sh";
  ASSERT_EQ(ModeOf(shared), S_IFREG | 02755u);

  const Result updated =
      RunningTool(root_ + "/usr/sbin/pkgadd", AddArgs(second), -1, RLIM_INFINITY, kNobody).Wait();
  EXPECT_EQ(updated.status, 1) << updated.err;
  EXPECT_EQ(updated.err,
            "pkgadd: ERROR: cannot copy " + shared +
                " aside: cannot give the copy the mode 2755: it has the mode 0755 after the change\n"
                "Installation of <oskeltest> failed.\n");
  EXPECT_EQ(RecordedVersion(), "1.0");
  EXPECT_EQ(read_file(shared), "#!/bin/sh\n# 1.0\n");
  EXPECT_EQ(ModeOf(shared), S_IFREG | 02755u);
  EXPECT_EQ(Staging(), std::vector<std::string>{});
}

// As nobody, the undo of a killed update finds "keep" owned by root with the very mode it gives back:
// it changes nothing, so root's ownership does not stand in its way, and the folder goes.
TEST_F(ModesAndOwners, AnUndoChangesAModeOnlyWhereItDiffers) {
  RunAsNobody();
  if (HasFatalFailure() || IsSkipped()) return;
  const Result first =
      RunningTool(root_ + "/usr/sbin/pkgadd", AddArgs(MakeDatastream(WithKept("1.0", "0750"))), -1,
                  RLIM_INFINITY, kNobody)
          .Wait();
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(LeaveKilledUpdate(kNobody));
  // The update gave "keep" 0700; someone with the rights has given it back already, and to root.
  ASSERT_EQ(chmod(keep().c_str(), 0750), 0);
  ASSERT_EQ(chown(keep().c_str(), 0, 0), 0);

  const Result next =
      RunningTool(root_ + "/usr/sbin/pkgrm", RemoveArgs("oskelnone"), -1, RLIM_INFINITY, kNobody).Wait();
  EXPECT_EQ(next.err, kNone);
  EXPECT_EQ(Staging(), std::vector<std::string>{});
  EXPECT_EQ(RecordedVersion(), "1.0");
  EXPECT_EQ(ModeOf(keep()), S_IFDIR | 0750u);
}

}  // namespace
