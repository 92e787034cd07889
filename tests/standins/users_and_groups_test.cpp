// pkgadd gives the files of a package, as root, the owner and group its pkgmap names, looked up among
// this host's users and groups. These tests put another /etc/passwd or /etc/group in place for one
// pkgadd alone: a bind mount in a mount namespace of its own, which goes with the process, so the
// machine's files are never touched.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin_root.h"
#include "support/read_file.h"
#include "support/svr4_package.h"

namespace {

using namespace standin_test;

// A line of /etc/group for the group `name` (gid `gid`) whose members take about `bytes`.
std::string GroupWithMembers(const std::string& name, const std::string& gid, size_t bytes) {
  std::string line = name + ":x:" + gid + ":";
  for (size_t member = 0; line.size() < bytes; ++member)
    line += (member == 0 ? "" : ",") + std::string("member") + std::to_string(member);
  return line + "\n";
}

class UsersAndGroups : public PackageOperations {
 protected:
  void SetUp() override {
    PackageOperations::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    if (geteuid() != 0) GTEST_SKIP() << "pkgadd looks owners up only as root";
    if (access(kUnshare, X_OK) != 0) GTEST_SKIP() << kUnshare << " is not installed";
    WriteAll(root_ + "/probe", "");
    const Result probe =
        RunEmptyEnvironment(kUnshare, Replacing(root_ + "/probe", "/etc/group", "/bin/true", {}));
    if (probe.status != 0)
      GTEST_SKIP() << "cannot bind-mount a file over /etc/group in a mount namespace of its own: "
                   << probe.err;
  }

  // The command line that runs `program` with `args` where `replacement` stands at `target`.
  static std::vector<std::string> Replacing(const std::string& replacement, const std::string& target,
                                            const std::string& program,
                                            const std::vector<std::string>& args) {
    const char script[] = "/bin/mount --bind \"$0\" \"$1\" && shift && exec \"$@\"";
    std::vector<std::string> line = {"--mount", "--propagation", "private", "/bin/sh", "-c", script};
    line.insert(line.end(), {replacement, target, program});
    line.insert(line.end(), args.begin(), args.end());
    return line;
  }

  // The datastream of the test package, its files owned by `owner` and `group`.
  std::string PackageOwnedBy(const std::string& owner, const std::string& group) {
    const PackageSpec spec = DefaultPackage();
    const std::string dir = root_ + "/build/" + spec.pkg, file = root_ + "/build/owned.pkg";
    WritePackageDirectory(dir, spec);
    std::string pkgmap = read_file(dir + "/pkgmap");
    const std::string named = " " + owner + " " + group;
    for (auto at = pkgmap.find(" root bin"); at != std::string::npos;
         at = pkgmap.find(" root bin", at + named.size()))
      pkgmap.replace(at, 9, named);
    WriteAll(dir + "/pkgmap", pkgmap);
    svr4_package::Transfer(root_ + "/usr/bin/pkgtrans", dir, file, {spec.pkg});
    return file;
  }
};

TEST_F(UsersAndGroups, AreLookedUpWhateverTheLinesBeforeThemAndRefusedWhereTheFilesCannotBeUsed) {
  struct Case {
    std::string name;
    std::string owner, group;
    std::string target;   // /etc/passwd or /etc/group
    std::string content;  // what stands there; "" for a FIFO
    std::string error;    // why the install fails; "" when it installs
    gid_t gid;            // the group of the installed files
  } cases[] = {
      // Some 5000 members: a line of 64 KiB.
      {"a group after a line of several thousand members", "root", "oskelgroup", "/etc/group",
       "root:x:0:\n" + GroupWithMembers("oskelcrowd", "4242", 64 * 1024) + "oskelgroup:x:4243:\n", "", 4243},
      {"a group after a line longer than the largest buffer", "root", "oskelgroup", "/etc/group",
       GroupWithMembers("oskelcrowd", "4242", 17 << 20) + "oskelgroup:x:4243:\n",
       "cannot look up the group oskelgroup: an entry of the system's groups needs more than 16 MiB", 0},
      {"a group no file lists", "root", "oskelgroup", "/etc/group", "root:x:0:\n", "", 0},
      // No name holds ':': the group "bin:x" is not "bin" with its password field.
      {"a name with ':'", "root", "bin:x", "/etc/group", "root:x:0:\nbin:x:4243:\n", "", 0},
      {"a FIFO at /etc/group", "root", "oskelgroup", "/etc/group", "",
       "cannot look up the group oskelgroup: /etc/group is a FIFO, not a regular file", 0},
      {"a FIFO at /etc/passwd", "root", "bin", "/etc/passwd", "",
       "cannot look up the user root: /etc/passwd is a FIFO, not a regular file", 0},
      {"a user line the C library skips", "oskeluser", "bin", "/etc/passwd",
       "root:x:0:0:root:/root:/bin/sh\noskeluser:x:12abc:0::/:/bin/sh\n",
       "cannot use the user oskeluser: /etc/passwd lists it, but the system's user lookup does not find it "
       "(a damaged entry?)",
       0},
      // The C library skips blanks before a line, as the search of the file does.
      {"a group line the C library skips, after a blank", "root", "oskelgroup", "/etc/group",
       "root:x:0:\n oskelgroup:x:12abc:\n",
       "cannot use the group oskelgroup: /etc/group lists it, but the system's group lookup does not find it "
       "(a damaged entry?)",
       0},
  };
  const std::string replacement = root_ + "/replacement", tool = root_ + "/opt/oskeltest/bin/tool";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(replacement);
    if (c.content.empty())
      ASSERT_EQ(mkfifo(replacement.c_str(), 0644), 0);
    else
      WriteAll(replacement, c.content);
    RunningTool adding(kUnshare, Replacing(replacement, c.target, root_ + "/usr/sbin/pkgadd",
                                           AddArgs(PackageOwnedBy(c.owner, c.group))));
    // A lookup that waits holds the package database: a caught signal must end it, or it must not wait.
    if (!adding.EndsWithin(10)) {
      kill(adding.pid(), SIGTERM);
      ADD_FAILURE() << "pkgadd was still running after 10 seconds; "
                    << (adding.EndsWithin(5) ? "SIGTERM ended it" : "SIGTERM did not end it either");
      continue;
    }
    const Result added = adding.Wait();
    EXPECT_EQ(added.status, c.error.empty() ? 0 : 1);
    EXPECT_EQ(added.err,
              c.error.empty() ? "" : "pkgadd: ERROR: " + c.error + "\nInstallation of <oskeltest> failed.\n");
    EXPECT_TRUE(Staging().empty());
    if (c.error.empty()) {
      struct stat info {};
      EXPECT_EQ(lstat(tool.c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, 0u);
      EXPECT_EQ(info.st_gid, c.gid);
    } else {
      PackageSpec none;
      none.version = "";
      ExpectWholeOrAbsent(none, c.name);
      // Nothing holds the database: the package installs with this host's own files.
      const Result next = ToolWithin10s("usr/sbin/pkgadd", AddArgs(MakeDatastream(DefaultPackage())));
      EXPECT_EQ(next.status, 0) << next.err;
    }
    EXPECT_EQ(ToolWithin10s("usr/sbin/pkgrm", RemoveArgs("oskeltest")).status, 0);
  }
}

// Some systems keep /etc/group or /etc/passwd as a link: the C library follows it, and so may pkgadd.
TEST_F(UsersAndGroups, AFileReachedThroughALinkIsUsed) {
  // An /etc of its own, with what the lookup and the loader read; its group file a link.
  const std::string etc = root_ + "/etc-of-its-own";
  fs::create_directories(etc);
  for (const std::string name : {"passwd", "nsswitch.conf", "ld.so.cache"})
    if (fs::exists("/etc/" + name)) fs::copy_file("/etc/" + name, etc + "/" + name);
  WriteAll(etc + "/group.real", "root:x:0:\noskelgroup:x:4243:\n");
  fs::create_symlink("group.real", etc + "/group");
  const Result added = RunEmptyEnvironmentWithin(
      kUnshare,
      Replacing(etc, "/etc", root_ + "/usr/sbin/pkgadd", AddArgs(PackageOwnedBy("root", "oskelgroup"))), 10);
  EXPECT_EQ(added.status, 0) << added.err;
  struct stat info {};
  EXPECT_EQ(lstat((root_ + "/opt/oskeltest/bin/tool").c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, 4243u);
}

}  // namespace
