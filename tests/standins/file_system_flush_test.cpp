// A directory that the user running pkgadd may not open is flushed with its whole file system, through
// a folder above it on that file system; where there is none, the flush fails, and says why.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin_root.h"
#include "support/svr4_package.h"

namespace {

using namespace standin_test;

const char kUnshare[] = "/usr/bin/unshare";
const char kSetpriv[] = "/usr/bin/setpriv";
const uid_t kNobody = 65534;
const char kNone[] = "pkgrm: ERROR: no package associated with <oskelnone>\n";

// A package directory of mode 0311 that is the top of a file system of its own, to which nobody's
// pkgadd writes a file: the directory cannot be opened to be flushed, and no folder above it lies on
// its file system. The failure names that, not only the refused open; the operation is undone.
TEST_F(PackageOperations, AFlushThatNoFolderOfTheFileSystemCanReachSaysSo) {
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
  for (const auto& entry : fs::recursive_directory_iterator(root_))
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
  ASSERT_EQ(chown(root_.c_str(), kNobody, kNobody), 0);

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
  EXPECT_EQ(ToolWithin10s("usr/sbin/pkgrm", RemoveArgs("oskelnone")).err, kNone);
  EXPECT_EQ(Staging(), std::vector<std::string>{});
  EXPECT_EQ(RecordedVersion(), "");
}

}  // namespace
