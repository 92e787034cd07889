// The processes the stand-ins name by their ids, as /proc shows them. Where /proc hides the processes of
// other users (mounted hidepid=1), a pkgadd run by a user other than root waits for a holder of the
// package database, or an owner of a leftover folder, that it cannot see: such a process has not ended,
// nor is it a reason to fail. Where /proc is another pid namespace's, svcadm refuses to run, as pkgadd
// and pkgrm do. Where other files stand at /proc/self/fd, a mode given through it does not take, and
// fails the step.

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin_root.h"
#include "support/read_file.h"
#include "support/svr4_package.h"

namespace {

using namespace standin_test;

const char kNsenter[] = "/usr/bin/nsenter";

// A pid and mount namespace of its own whose /proc is mounted with `options`, kept by its first process
// (root) until the object goes. Tools started in it see only its processes, through that /proc.
class ProcNamespace {
 public:
  ProcNamespace(const std::string& options, const std::string& ready)
      : keeper_(kUnshare, {"--pid", "--fork", "--mount", "--propagation", "private", "/bin/sh", "-c",
                           "mount -t proc -o \"$1\" proc /proc && touch \"$2\" && exec sleep 120", "sh",
                           options, ready}),
        ready_(ready) {}

  bool Ready() { return AppearsWithin10s(ready_); }

  // The arguments of nsenter that run `program` with `args` in the namespace as root, or as nobody
  // started by a root shell there: on any system a user's process descends from root's (init, a
  // login), whose stat hidepid=1 does not let it read.
  std::vector<std::string> Run(bool asNobody, const std::string& program,
                               const std::vector<std::string>& args) const {
    const std::string namespaces = "/proc/" + std::to_string(keeper_.pid()) + "/ns/";
    std::vector<std::string> entering = {"--mount=" + namespaces + "mnt",
                                         "--pid=" + namespaces + "pid_for_children", "--"};
    if (asNobody)
      entering.insert(entering.end(), {"/bin/sh", "-c", "\"$@\"; exit $?", "sh", kSetpriv,
                                       "--reuid=" + std::to_string(kNobody),
                                       "--regid=" + std::to_string(kNobody), "--clear-groups", "--"});
    entering.push_back(program);
    entering.insert(entering.end(), args.begin(), args.end());
    return entering;
  }

 private:
  RunningTool keeper_;
  std::string ready_;
};

class ProcView : public PackageOperations {
 protected:
  // Skips the test unless this process (root) can make a pid and mount namespace with a /proc of its
  // own and run a tool there as nobody.
  void RequireNamespaces() {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount /proc and run a tool as another user";
    for (const char* tool : {kUnshare, kNsenter, kSetpriv})
      if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
    const Result probe =
        RunEmptyEnvironment(kUnshare, {"--pid", "--fork", "--mount", "--propagation", "private", "/bin/sh",
                                       "-c", "mount -t proc -o hidepid=2 proc /proc"});
    if (probe.status != 0)
      GTEST_SKIP() << "no pid and mount namespace with a /proc of its own can be made here: " << probe.err;
  }

  // Makes the root usable by nobody, who then owns it: its package database, with the lock file
  // and `locks.conf` laid first, and the datastreams made so far.
  void HandRootToNobody() {
    WriteAll(root_ + "/var/sadm/install/.lockfile", "");
    fs::create_directories(root_ + "/var/sadm/pkg");
    WriteAll(locks(), "");
    GiveRootTo(kNobody);
  }

  std::string pkgadd() const { return root_ + "/usr/sbin/pkgadd"; }
  std::string locks() const { return root_ + "/etc/standins/locks.conf"; }
};

// A root package whose postinstall shows it runs and then waits for "go": while it runs, its pkgadd
// holds the package database.
PackageSpec HolderPackage() {
  PackageSpec spec;
  spec.pkg = "oskelholder";
  spec.items = {{'f', "/held/held.txt", "0644", "held\n"}};
  spec.scripts["postinstall"] = "touch \"$PKG_INSTALL_ROOT/running\"\n" + AwaitingFile("go");
  return spec;
}

// Under hidepid=1 nobody's pkgadd cannot read the stat of the root process that started it, nor that
// of the holder: it cannot prove that it works within the holder's operation, and waits for the lock.
// Under hidepid=2 those processes do not show at all; the holder still holds the lock (flock), and the
// wait is the same.
TEST_F(ProcView, APkgaddThatCannotSeeTheHolderOfTheDatabaseWaitsForIt) {
  RequireNamespaces();
  if (IsSkipped()) return;
  const std::string held = MakeDatastream(HolderPackage());
  const std::string other = MakeDatastream(UnrelatedPackage());
  HandRootToNobody();
  if (HasFatalFailure()) return;
  for (const std::string options : {"hidepid=1", "hidepid=2"}) {
    SCOPED_TRACE(options);
    fs::remove(root_ + "/running");
    fs::remove(root_ + "/go");
    ProcNamespace space(options, root_ + "/namespace-" + options);
    ASSERT_TRUE(space.Ready());
    RunningTool holder(kNsenter, space.Run(false, pkgadd(), AddArgs(held)));
    ASSERT_TRUE(AppearsWithin10s(root_ + "/running"));

    WriteAll(locks(), "wait=1\n");
    const Result refused = RunEmptyEnvironmentWithin(kNsenter, space.Run(true, pkgadd(), AddArgs(other)), 10);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(refused.err,
              "pkgadd: ERROR: the package database is locked by another operation; gave up after waiting 1 "
              "seconds\n");

    // The holder ends within the wait: the waiting pkgadd goes on.
    WriteAll(locks(), "wait=30\n");
    RunningTool waiting(kNsenter, space.Run(true, pkgadd(), AddArgs(other)));
    EXPECT_FALSE(waiting.EndsWithin(1));
    WriteAll(root_ + "/go", "");
    ASSERT_TRUE(holder.EndsWithin(20));
    const Result holding = holder.Wait();
    EXPECT_EQ(holding.status, 0) << holding.err;
    ASSERT_TRUE(waiting.EndsWithin(20));
    const Result added = waiting.Wait();
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(read_file(root_ + "/opt/oskeltest/other.txt"), "other\n");
    EXPECT_EQ(read_file(root_ + "/held/held.txt"), "held\n");
    EXPECT_EQ(Staging(), std::vector<std::string>{});
  }
}

// A staging folder named after a root process that still runs, outside the operation: nobody's pkgadd
// cannot read that process's stat under hidepid=1, nor see it at all under hidepid=2, where only the
// refusal of a signal to it tells that it is there; either way it may still be working in the folder.
// The folder is not undone under it; its owner is waited for as long as for the lock, and once it has
// ended the folder is undone and the operation goes on.
TEST_F(ProcView, APkgaddThatCannotSeeTheOwnerOfALeftoverFolderWaitsForIt) {
  RequireNamespaces();
  if (IsSkipped()) return;
  const std::string other = MakeDatastream(UnrelatedPackage());
  HandRootToNobody();
  if (HasFatalFailure()) return;
  for (const std::string options : {"hidepid=1", "hidepid=2"}) {
    const std::string& context = options;
    fs::remove(root_ + "/namespace");
    ProcNamespace space(options, root_ + "/namespace");
    ASSERT_TRUE(space.Ready()) << context;
    // The owner names itself as pkgadd names itself in a folder's name: its id and start time in the
    // namespace.
    const std::string named = root_ + "/owner";
    fs::remove(named);
    RunningTool owner(kNsenter, space.Run(false, "/bin/sh",
                                          {"-c",
                                           "echo \"$$ $(cut -d ' ' -f 22 /proc/$$/stat)\" > \"$1.new\" && "
                                           "mv \"$1.new\" \"$1\" && exec sleep 60",
                                           "sh", named}));
    ASSERT_TRUE(AppearsWithin10s(named)) << context;
    std::istringstream words(read_file(named));
    std::string pid, start;
    ASSERT_TRUE(words >> pid >> start) << context << ": " << read_file(named);
    const std::string folder = root_ + "/var/sadm/pkg/.stage-oskelstale-" + pid + "-" + start;
    WriteAll(folder + "/journal", "");
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown((folder + "/journal").c_str(), kNobody, kNobody), 0);

    WriteAll(locks(), "wait=1\n");
    const Result refused = RunEmptyEnvironmentWithin(kNsenter, space.Run(true, pkgadd(), AddArgs(other)), 10);
    EXPECT_EQ(refused.status, 1) << context << ": " << refused.err;
    EXPECT_EQ(refused.err, "pkgadd: ERROR: cannot undo the unfinished package operation kept in " + folder +
                               ": process " + pid +
                               ", which owns it, still runs outside the operation that holds the package "
                               "database; gave up after waiting 1 seconds\n")
        << context;
    EXPECT_TRUE(fs::exists(folder + "/journal")) << context;
    EXPECT_FALSE(fs::exists(root_ + "/opt/oskeltest/other.txt")) << context;

    WriteAll(locks(), "wait=30\n");
    RunningTool waiting(kNsenter, space.Run(true, pkgadd(), AddArgs(other)));
    EXPECT_FALSE(waiting.EndsWithin(1)) << context;
    kill(-owner.pid(), SIGKILL);
    owner.Wait();
    ASSERT_TRUE(waiting.EndsWithin(20)) << context;
    const Result added = waiting.Wait();
    EXPECT_EQ(added.status, 0) << context << ": " << added.err;
    EXPECT_EQ(read_file(root_ + "/opt/oskeltest/other.txt"), "other\n") << context;
    EXPECT_EQ(Staging(), std::vector<std::string>{}) << context;
    const Result removed = RunEmptyEnvironmentWithin(
        kNsenter, space.Run(true, root_ + "/usr/sbin/pkgrm", RemoveArgs("oskelother")), 10);
    EXPECT_EQ(removed.status, 0) << context << ": " << removed.err;
  }
}

// A name that gives the id of the root process that started pkgadd, with another start time, names an
// earlier process that had that id. Under hidepid=1 nobody's pkgadd cannot read the start of the
// process with that id: the id alone proves nothing, so it neither works within the operation the lock
// file names nor leaves alone, as its own operation's, the folder named so. It waits, as for any
// process it cannot see.
TEST_F(ProcView, AnAncestorItCannotSeeIsNotTheProcessANameGives) {
  RequireNamespaces();
  if (IsSkipped()) return;
  const std::string other = MakeDatastream(UnrelatedPackage());
  HandRootToNobody();
  if (HasFatalFailure()) return;
  ProcNamespace space("hidepid=1", root_ + "/namespace");
  ASSERT_TRUE(space.Ready());
  WriteAll(locks(), "wait=1\n");
  const std::string database = root_ + "/var/sadm/install/.lockfile";
  const std::string records = root_ + "/var/sadm/pkg";
  struct Case {
    std::string name;
    // Shell lines of the root shell that then starts pkgadd, with $stale set to its id and a start
    // time other than its own.
    std::string plant;
    // Whether a listing holds the database meanwhile, so that pkgadd finds it taken and reads the
    // holder the lock file names.
    bool listing;
  } const cases[] = {
      {"the holder named in the lock file", "echo \"$stale\" > \"$1\"\n", true},
      {"the owner of a staging folder",
       "folder=\"$2/.stage-oskelstale-$(echo $stale | tr ' ' -)\"\n"
       "mkdir \"$folder\" && : > \"$folder/journal\" && chown -R 65534:65534 \"$folder\"\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(database, "");
    const int listing = c.listing ? open(database.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (c.listing) {
      ASSERT_EQ(flock(listing, LOCK_SH), 0);
    }
    const std::string script =
        "stale=\"$$ $(($(cut -d ' ' -f 22 /proc/$$/stat) + 1))\"\n" + c.plant + "shift 2\n\"$@\"; exit $?\n";
    std::vector<std::string> args = {
        "-c", script,  "sh", database, records, kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups",
        "--", pkgadd()};
    const std::vector<std::string> add = AddArgs(other);
    args.insert(args.end(), add.begin(), add.end());
    const Result refused = RunEmptyEnvironmentWithin(kNsenter, space.Run(false, "/bin/sh", args), 10);
    if (c.listing) close(listing);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_FALSE(fs::exists(root_ + "/opt/oskeltest/other.txt"));
    if (c.listing) {
      EXPECT_EQ(refused.err,
                "pkgadd: ERROR: the package database is locked by another operation; gave up after waiting 1 "
                "seconds\n");
      continue;
    }
    const std::vector<std::string> staging = Staging();
    ASSERT_EQ(staging.size(), 1u);
    const std::string owner = staging[0].substr(std::string(".stage-oskelstale-").size());
    EXPECT_EQ(refused.err, "pkgadd: ERROR: cannot undo the unfinished package operation kept in " + records +
                               "/" + staging[0] + ": process " + owner.substr(0, owner.find('-')) +
                               ", which owns it, still runs outside the operation that holds the package "
                               "database; gave up after waiting 1 seconds\n");
    EXPECT_TRUE(fs::exists(records + "/" + staging[0] + "/journal"));
  }
}

// In a pid namespace whose /proc is the host's, svcadm would name the host's process of its own id
// (init) as the holder of the service list, and an svcadm of the host would take itself to work within
// it and change the list beside it: one change would be lost. svcadm refuses to run there.
TEST_F(ProcView, SvcadmRefusesAPidNamespaceWithoutItsOwnProc) {
  if (access(kUnshare, X_OK) != 0) GTEST_SKIP() << kUnshare << " is not installed";
  const Result probe = RunEmptyEnvironment(kUnshare, {"--pid", "--fork", "/bin/true"});
  if (probe.status != 0) GTEST_SKIP() << "no pid namespace can be made here: " << probe.err;
  const std::string services = read_file(root_ + "/var/svc/services");
  const Result refused = RunEmptyEnvironment(kUnshare, {"--pid", "--fork", root_ + "/usr/sbin/svcadm",
                                                        "enable", "svc:/application/oskelsvc:default"});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_EQ(read_file(root_ + "/var/svc/services"), services);
  EXPECT_FALSE(fs::exists(root_ + "/var/svc/.lockfile"));
  // The id /proc/self gives is the host's, which the test cannot know beforehand.
  const std::string begins = "svcadm: ERROR: /proc/self names process ";
  const size_t digits = refused.err.rfind(begins, 0) == 0
                            ? refused.err.find_first_not_of("0123456789", begins.size())
                            : std::string::npos;
  ASSERT_NE(digits, std::string::npos) << refused.err;
  EXPECT_EQ(
      refused.err.substr(digits),
      ", not this one (1): this process namespace has no /proc of its own, and the locks of the package "
      "database and of the service list name their holders by their ids there\n");
  EXPECT_GT(digits, begins.size()) << refused.err;
}

// Has fchmodat2 fail with `kError` in this process and in every program it starts: a seccomp filter.
// ENOSYS is a kernel before 6.6. Called in a new process just before it starts its program; a filter
// that cannot be set ends the process with status 125.
template <int kError>
void Fchmodat2Fails() {
  // The number of fchmodat2 on every architecture but alpha.
  const unsigned kFchmodat2 = 452;
  struct sock_filter instructions[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFchmodat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (kError & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog filter = {static_cast<unsigned short>(sizeof instructions / sizeof instructions[0]),
                              instructions};
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) _exit(125);
}

// pkgadd gives a mode to the file it opened and reads it back. On a kernel without fchmodat2 the mode
// goes through /proc/self/fd, where other files may stand: here a folder of plain files bound over the
// /proc/1/fd of a pkgadd that is process 1 of its namespace. The first mode that would go to one of them
// fails the install, which is undone, and they keep their mode. With fchmodat2 the same pkgadd
// installs the package with its modes and touches them neither; a kernel whose fchmodat2 refuses the
// change fails it as it is, without another way round.
TEST_F(ProcView, AModeThatDidNotTakeFailsTheInstall) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can mount over /proc";
  if (access(kUnshare, X_OK) != 0) GTEST_SKIP() << kUnshare << " is not installed";
  const std::vector<std::string> namespaces = {"--pid",   "--fork",       "--mount", "--propagation",
                                               "private", "--mount-proc", "/bin/sh", "-c"};
  std::vector<std::string> probe = namespaces;
  probe.push_back("mount --bind /tmp /proc/1/fd");
  const Result probed = RunEmptyEnvironment(kUnshare, probe);
  if (probed.status != 0) GTEST_SKIP() << "cannot mount over /proc/1/fd here: " << probed.err;
  const std::string file = MakeDatastream(DefaultPackage());
  const std::string others = root_ + "/others";
  fs::create_directories(others);
  for (int fd = 0; fd < 256; ++fd) {
    WriteAll(others + "/" + std::to_string(fd), "");
    ASSERT_EQ(chmod((others + "/" + std::to_string(fd)).c_str(), 0600), 0);
  }
  const std::string tool = root_ + "/opt/oskeltest/bin/tool";
  struct Case {
    std::string name;
    void (*beforeExec)();
    // Why the install fails, after "the mode 0750: "; empty where it succeeds, "/proc" where the mode
    // would have gone through /proc/self/fd.
    std::string reason;
  } const cases[] = {{"without fchmodat2", Fchmodat2Fails<ENOSYS>, "/proc"},
                     {"fchmodat2 refused", Fchmodat2Fails<EPERM>, std::strerror(EPERM)},
                     {"with fchmodat2", nullptr, ""}};
  for (const Case& c : cases) {
    const std::string& context = c.name;
    std::vector<std::string> args = namespaces;
    args.insert(args.end(), {"mount --bind \"$1\" /proc/1/fd && shift && exec \"$@\"", "sh", others,
                             root_ + "/usr/sbin/pkgadd"});
    for (const auto& arg : AddArgs(file)) args.push_back(arg);
    RunningTool adding(kUnshare, args, -1, RLIM_INFINITY, static_cast<uid_t>(-1), c.beforeExec);
    ASSERT_TRUE(adding.EndsWithin(60)) << context;
    const Result added = adding.Wait();
    if (c.reason.empty()) {
      EXPECT_EQ(added.status, 0) << context << ": " << added.err;
      EXPECT_EQ(ModeOf(tool), S_IFREG | 0750u) << context;
      EXPECT_EQ(ModeOf(root_ + "/opt/oskeltest/etc.conf"), S_IFREG | 0640u) << context;
    } else {
      EXPECT_EQ(added.status, 1) << context << ": " << added.err;
      std::string reason = c.reason;
      if (reason == "/proc") {
        // Which descriptor it was depends on what the command holds open by then.
        const size_t link = added.err.find("/proc/self/fd/");
        ASSERT_NE(link, std::string::npos) << context << ": " << added.err;
        const size_t number = link + std::strlen("/proc/self/fd/");
        reason = "/proc/self/fd/" +
                 added.err.substr(number, added.err.find_first_not_of("0123456789", number) - number) +
                 ", through which this kernel gives a mode, is another file";
      }
      EXPECT_EQ(added.err, "pkgadd: ERROR: cannot give " + tool + " the mode 0750: " + reason +
                               "\nInstallation of <oskeltest> failed.\n")
          << context;
      EXPECT_EQ(Records(), std::vector<std::string>{}) << context;
      EXPECT_FALSE(fs::exists(root_ + "/opt")) << context;
    }
    for (int fd = 0; fd < 256; ++fd)
      EXPECT_EQ(ModeOf(others + "/" + std::to_string(fd)), S_IFREG | 0600u) << context << ": " << fd;
  }
}

}  // namespace
