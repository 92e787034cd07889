// The steps of an undo, each as the operation's own failure or the next operation meets them: a
// directory the operation made that others have put files in stays and the undo goes on; a mode or
// owner the operation changed is given back; a directory it removed is made again, or the folder kept
// while something else stands in its place; a path near PATH_MAX is put back like any other.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

class UndoSteps : public PackageOperations {
 protected:
  bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  std::string Warning(const std::string& directory) {
    return "pkgadd: WARNING: " + directory +
           ", which the operation made, stays: it holds files that its journal does not name\n";
  }
};

// A package whose failing install leaves a directory it made holding files it did not make (a file its
// script wrote, a sample configuration that a class-action script copied beside the file it was given,
// a package installed into it): the install fails naming the directory, which stays, and ends with its
// folder gone; what follows (an unrelated package, the retry, the removal of what was put there) works.
TEST_F(UndoSteps, ADirectoryTheOperationMadeThatHoldsOtherFilesStaysAndTheUndoGoesOn) {
  const std::string fixtures = OSKEL_SVR4_FIXTURES;
  const std::string base = root_ + "/opt/oskeltest";
  PackageSpec inner;
  inner.pkg = "oskelinner";
  inner.items = {{'f', "inner.txt", "0644", "inner\n"}};
  const std::string nested =
      root_ + "/usr/sbin/pkgadd -n -a " + root_ + "/admin -d " + MakeDatastream(inner) + " all || exit 7\n";
  struct Case {
    std::string name;
    // Installs what the case needs first; false when it cannot.
    std::function<bool()> prepare;
    // The package, whose postinstall fails after `script`.
    std::function<PackageSpec()> package;
    std::string script;
    // The directory the warning names.
    std::string directory;
    // Removals that then give status 0.
    std::vector<std::string> removals;
  } cases[] = {
      {"a file the postinstall wrote",
       [] { return true; },
       [] { return DefaultPackage(); },
       "echo installed > \"$BASEDIR/install.log\"\n",
       base,
       {}},
      {"a sample configuration copied by a class-action script",
       [&] {
         if (!fs::exists(fixtures + "/CSWcas-cpsampleconf.pkg")) return false;
         return Add(fixtures + "/CSWcommon.pkg").status == 0 &&
                Add(fixtures + "/CSWcas-cpsampleconf.pkg").status == 0;
       },
       [] {
         PackageSpec spec = DefaultPackage();
         spec.classes = "none cswcpsampleconf";
         spec.items.push_back({'f', "etc/sample.conf.CSW", "0644", "sample\n", "cswcpsampleconf"});
         return spec;
       },
       "",
       base + "/etc",
       {"CSWcas-cpsampleconf"}},
      {"a package installed into its folder",
       [] { return true; },
       [] { return DefaultPackage(); },
       nested,
       base,
       {"oskelinner"}},
  };
  for (const Case& c : cases) {
    const std::string& context = c.name;
    fs::remove_all(root_ + "/opt");
    fs::remove_all(root_ + "/var/sadm/pkg");
    if (!c.prepare()) {
      ADD_FAILURE() << context << ": cannot install what the case needs";
      continue;
    }
    PackageSpec failing = c.package();
    failing.scripts["postinstall"] = c.script + "exit 1\n";
    const Result failed = Add(MakeDatastream(failing));
    EXPECT_EQ(failed.status, 1) << context << ": " << failed.err;
    EXPECT_TRUE(Contains(failed.err, Warning(c.directory))) << context << ": " << failed.err;
    EXPECT_TRUE(Contains(failed.err, "pkgadd: ERROR: postinstall of oskeltest failed with exit status 1\n"))
        << context << ": " << failed.err;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
    EXPECT_EQ(RecordedVersion(), "") << context;
    EXPECT_FALSE(fs::exists(base + "/bin")) << context;

    const Result other = Add(MakeDatastream(UnrelatedPackage()));
    EXPECT_EQ(other.status, 0) << context << ": " << other.err;
    const Result retried = Add(MakeDatastream(c.package()));
    EXPECT_EQ(retried.status, 0) << context << ": " << retried.err;
    EXPECT_EQ(RecordedVersion(), "1.0") << context;
    for (const std::string& name : c.removals) {
      const Result removed = Remove(name);
      EXPECT_EQ(removed.status, 0) << context << ": " << name << ": " << removed.err;
    }
    EXPECT_EQ(Remove("oskeltest").status, 0) << context;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
  }
}

// An update that gives directories it keeps another mode and owner (one of the package, /opt and the
// root itself), then fails or is killed at any step of its journal: afterwards each has the mode and
// owner it had before.
TEST_F(UndoSteps, AModeOrOwnerTheOperationChangedIsGivenBack) {
  const std::string keep = root_ + "/opt/oskeltest/keep";
  PackageSpec first = DefaultPackage();
  first.items.push_back({'d', "keep", "0750", ""});
  ASSERT_EQ(Add(MakeDatastream(first)).status, 0);
  // The package's owner is root, its group bin: as root, the group is given back too.
  const gid_t bin = getgrnam("bin") != nullptr ? getgrnam("bin")->gr_gid : 0;
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  ASSERT_EQ(chmod((root_ + "/opt").c_str(), 0751), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(root_.c_str(), 0, 0), 0);
    ASSERT_EQ(chown((root_ + "/opt").c_str(), 0, 0), 0);
  }
  PackageSpec second = first;
  second.version = "2.0";
  second.items.back().mode = "0777";
  second.items.push_back({'d', "/opt", "0711", ""});
  second.items.push_back({'d', "/", "0700", ""});
  second.scripts["postinstall"] = "exit 1\n";
  const std::string update = MakeDatastream(second);
  struct Expected {
    std::string path;
    mode_t mode;
    gid_t gid;
  } const expected[] = {{keep, 0750, bin}, {root_ + "/opt", 0751, 0}, {root_, 0755, 0}};
  const auto expectBefore = [&](const std::string& context) {
    EXPECT_EQ(RecordedVersion(), "1.0") << context;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
    for (const Expected& e : expected) {
      struct stat info {};
      ASSERT_EQ(lstat(e.path.c_str(), &info), 0) << context << ": " << e.path;
      EXPECT_EQ(info.st_mode & 07777, e.mode) << context << ": " << e.path;
      if (geteuid() == 0) {
        EXPECT_EQ(info.st_gid, e.gid) << context << ": " << e.path;
      }
    }
  };

  const Result failed = Add(update);
  EXPECT_EQ(failed.status, 1) << failed.err;
  expectBefore("failed");

  const std::string faults = root_ + "/etc/standins/faults.conf";
  for (int step = 1;; step += kSanitizerBuild ? 3 : 1) {
    const std::string context = "killed at step " + std::to_string(step);
    ASSERT_LT(step, 200) << context << ": the update never gets to its failing postinstall";
    WriteAll(faults, "kill-at-journal-step=" + std::to_string(step) + "\n");
    const Result ended = Add(update);
    fs::remove(faults);
    const Result next = Next();
    EXPECT_EQ(next.err, kNone) << context;
    expectBefore(context);
    if (ended.status != 128 + SIGKILL) {
      EXPECT_EQ(ended.status, 1) << context << ": " << ended.err;
      break;
    }
  }
}

// In a user namespace that maps root alone, the directories the package keeps (their group bin, and one
// owned by another user too) show the overflow owner, which nobody can set: the update fails to change
// them, and its undo, finding each with the mode and owner it journalled, changes nothing and does not
// keep the folder for an owner it could never give back.
TEST_F(UndoSteps, AnOwnerTheNamespaceCannotNameDoesNotBlockThePackageDatabase) {
  if (geteuid() != 0) GTEST_SKIP() << "only root gives a directory an owner the namespace does not map";
  const std::string unshare = "/usr/bin/unshare";
  const auto inNamespace = [&](std::vector<std::string> command) {
    command.insert(command.begin(), {"--user", "--map-root-user", "--"});
    return RunEmptyEnvironmentWithin(unshare, command, 30);
  };
  const Result probe = inNamespace({"/bin/true"});
  if (probe.status != 0) GTEST_SKIP() << "cannot make a user namespace here: " << probe.err;
  PackageSpec first = DefaultPackage();
  first.items.push_back({'d', "keep", "0750", ""});
  ASSERT_EQ(Add(MakeDatastream(first)).status, 0);
  const std::string keep = root_ + "/opt/oskeltest/keep";
  ASSERT_EQ(chown(keep.c_str(), 4321, 4321), 0);
  struct stat before {};
  ASSERT_EQ(lstat((root_ + "/opt/oskeltest/bin").c_str(), &before), 0);
  PackageSpec second = first;
  second.version = "2.0";
  second.items.back().mode = "0755";

  std::vector<std::string> add = {root_ + "/usr/sbin/pkgadd"};
  for (const auto& arg : AddArgs(MakeDatastream(second))) add.push_back(arg);
  const Result failed = inNamespace(add);
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_TRUE(Contains(failed.err, "pkgadd: ERROR: cannot give " + root_ + "/opt/oskeltest/")) << failed.err;
  std::vector<std::string> next = {root_ + "/usr/sbin/pkgrm"};
  for (const auto& arg : RemoveArgs("oskelnone")) next.push_back(arg);
  EXPECT_EQ(inNamespace(next).err, kNone);
  EXPECT_EQ(Staging(), std::vector<std::string>{});
  EXPECT_EQ(RecordedVersion(), "1.0");
  struct stat kept {
  }, bin{};
  ASSERT_EQ(lstat(keep.c_str(), &kept), 0);
  EXPECT_EQ(kept.st_mode, S_IFDIR | 0750u);
  EXPECT_EQ(kept.st_uid, 4321u);
  EXPECT_EQ(kept.st_gid, 4321u);
  ASSERT_EQ(lstat((root_ + "/opt/oskeltest/bin").c_str(), &bin), 0);
  EXPECT_EQ(bin.st_mode, before.st_mode);
  EXPECT_EQ(bin.st_gid, before.st_gid);
}

// A package directory on which a file system is mounted cannot be removed (EBUSY): it stays, as one that
// holds what the package did not deliver, and the removal completes.
TEST_F(UndoSteps, APackageDirectoryWithAFileSystemMountedOnItStaysAndTheRemovalCompletes) {
  if (!InPrivateMountNamespace()) GTEST_SKIP() << "no mount namespace of the test's own can be made here";
  PackageSpec spec = DefaultPackage();
  spec.items.push_back({'d', "mounted", "0755", ""});
  ASSERT_EQ(Add(MakeDatastream(spec)).status, 0);
  const std::string mounted = root_ + "/opt/oskeltest/mounted";
  if (mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs at " << mounted << ": " << std::strerror(errno);
  WriteAll(mounted + "/other", "not the package's\n");
  const Result removed = Remove("oskeltest");
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(Records(), std::vector<std::string>{});
  EXPECT_EQ(Staging(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(root_ + "/opt/oskeltest/bin"));
  EXPECT_EQ(read_file(mounted + "/other"), "not the package's\n");
  EXPECT_EQ(umount2(mounted.c_str(), MNT_DETACH), 0) << std::strerror(errno);
}

// A directory a failing install made, on which its postinstall mounted a file system: the undo cannot
// remove it (EBUSY), leaves it with a warning that says why, undoes the rest and keeps no folder.
TEST_F(UndoSteps, ADirectoryTheOperationMadeThatAFileSystemIsMountedOnStays) {
  if (!InPrivateMountNamespace()) GTEST_SKIP() << "no mount namespace of the test's own can be made here";
  PackageSpec spec = DefaultPackage();
  spec.items.push_back({'d', "mounted", "0755", ""});
  spec.scripts["postinstall"] = "mount -t tmpfs -o size=64k tmpfs \"$BASEDIR/mounted\" || exit 9\nexit 1\n";
  const std::string mounted = root_ + "/opt/oskeltest/mounted";
  const Result failed = Add(MakeDatastream(spec));
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_TRUE(Contains(failed.err, "pkgadd: WARNING: " + mounted +
                                       ", which the operation made, stays: a file system is mounted on it\n"))
      << failed.err;
  EXPECT_TRUE(Contains(failed.err, "pkgadd: ERROR: postinstall of oskeltest failed with exit status 1\n"))
      << failed.err;
  EXPECT_EQ(Staging(), std::vector<std::string>{});
  EXPECT_EQ(RecordedVersion(), "");
  EXPECT_FALSE(fs::exists(root_ + "/opt/oskeltest/bin"));
  EXPECT_EQ(umount2(mounted.c_str(), MNT_DETACH), 0) << std::strerror(errno);
}

// A removal killed once it has removed a directory, after which a file takes the directory's place: the
// next operation cannot make the directory again, says so and keeps the folder; once the file has gone,
// the next one puts the package back whole.
TEST_F(UndoSteps, ARemovedDirectoryWithAFileInItsPlaceKeepsTheFolderUntilItCanBeMadeAgain) {
  const std::string bin = root_ + "/opt/oskeltest/bin";
  const std::string faults = root_ + "/etc/standins/faults.conf";
  std::string folder;
  for (int step = 1; folder.empty(); ++step) {
    ASSERT_LT(step, 60) << "the removal never removed " << bin;
    if (RecordedVersion() != "1.0") {
      ASSERT_EQ(Add(MakeDatastream(DefaultPackage())).status, 0);
    }
    WriteAll(faults, "kill-at-journal-step=" + std::to_string(step) + "\n");
    const Result killed = Remove("oskeltest");
    fs::remove(faults);
    ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    ASSERT_EQ(Staging().size(), 1u);
    if (!fs::exists(bin))
      folder = root_ + "/var/sadm/pkg/" + Staging()[0];
    else
      ASSERT_EQ(Next().err, kNone);
  }
  EXPECT_NE(read_file(folder + "/journal").find("rmdir /opt/oskeltest/bin 755 "), std::string::npos);
  WriteAll(bin, "not a directory\n");

  const Result kept = Next();
  EXPECT_EQ(kept.status, 1) << kept.err;
  // The files that were in it cannot be put back either.
  EXPECT_EQ(
      kept.err.rfind(
          "pkgrm: WARNING: cannot make the directory " + bin + " again: a regular file stands there\n", 0),
      0u)
      << kept.err;
  EXPECT_TRUE(Contains(kept.err, "pkgrm: WARNING: cannot put back " + bin + "/tool from " + folder))
      << kept.err;
  EXPECT_TRUE(Contains(kept.err, "pkgrm: ERROR: cannot undo the unfinished package operation kept in " +
                                     folder +
                                     ": 3 steps cannot be undone yet; the folder stays until they can\n"))
      << kept.err;
  EXPECT_TRUE(fs::exists(folder + "/journal"));

  fs::remove(bin);
  const Result undone = Next();
  EXPECT_EQ(undone.err, kNone);
  EXPECT_EQ(RecordedVersion(), "1.0");
  EXPECT_EQ(ModeOf(bin), S_IFDIR | 0755u);
  EXPECT_EQ(read_file(bin + "/tool"), DefaultPackage().items[1].content);
  EXPECT_EQ(Staging(), std::vector<std::string>{});
}

// A file whose path, root included, is 4,090 bytes long: it installs, and an update of it that fails,
// or is killed and undone by the next operation, puts it back, though the name the undo makes beside it
// is longer than its own.
void ExpectADeepFileIsPutBack(const std::string& root,
                              const std::function<std::string(const PackageSpec&)>& make,
                              const std::function<Result(const std::string&)>& add,
                              const std::function<Result()>& next) {
  std::string relative;
  const size_t length = 4090 - root.size() - std::strlen("/opt/oskeltest/");
  while (relative.size() + 201 < length) relative += std::string(200, 'd') + "/";
  relative += std::string(length - relative.size(), 'f');
  const std::string deep = root + "/opt/oskeltest/" + relative;
  ASSERT_EQ(deep.size(), 4090u);
  PackageSpec first;
  first.items = {{'f', relative, "0644", "deep 1.0\n"}};
  PackageSpec second = first;
  second.version = "2.0";
  second.items[0].content = "deep 2.0\n";
  second.scripts["postinstall"] = "exit 1\n";
  const Result added = add(make(first));
  ASSERT_EQ(added.status, 0) << added.err;
  const Result failed = add(make(second));
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_EQ(read_file(deep), "deep 1.0\n");

  second.scripts["postinstall"] = "kill -KILL $PPID\n";
  const Result killed = add(make(second));
  EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  EXPECT_EQ(read_file(deep), "deep 2.0\n");
  const Result undone = next();
  EXPECT_EQ(undone.err, kNone);
  EXPECT_EQ(read_file(deep), "deep 1.0\n");
}

// The package is built in a folder of /tmp whose name is no longer than the root's: under the root
// its paths would be too long.
class DeepPaths {
 public:
  DeepPaths() {
    std::string name = TemporaryName("deep");
    if (mkdtemp(&name[0]) != nullptr) folder_ = name;
  }
  ~DeepPaths() {
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  std::string Make(const std::string& pkgtrans, const PackageSpec& spec) {
    return svr4_package::MakeDatastream(pkgtrans, folder_, spec);
  }

 private:
  std::string folder_;
};

TEST_F(UndoSteps, AFileNearPathMaxIsPutBack) {
  DeepPaths deep;
  ExpectADeepFileIsPutBack(
      root_, [&](const PackageSpec& spec) { return deep.Make(root_ + "/usr/bin/pkgtrans", spec); },
      [&](const std::string& file) { return Add(file); }, [&] { return Next(); });
  EXPECT_EQ(Staging(), std::vector<std::string>{});
}

// The same where the backups lie on another file system, and so are copied back.
TEST_F(CrossDevicePackageOperations, AFileNearPathMaxIsCopiedBack) {
  DeepPaths deep;
  ExpectADeepFileIsPutBack(
      root_, [&](const PackageSpec& spec) { return deep.Make(root_ + "/usr/bin/pkgtrans", spec); },
      [&](const std::string& file) { return Add(file); },
      [&] { return ToolWithin10s("usr/sbin/pkgrm", RemoveArgs("oskelnone")); });
  EXPECT_EQ(Staging(), std::vector<std::string>{});
}

}  // namespace
