#pragma once

// A private system root for the stand-in tests: a copy of the installed program with its command
// links, in which the tools run as the installer runs them (with an empty environment), so that the
// tests that change state never disturb the build's root.

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/read_file.h"
#include "support/sanitizer_build.h"
#include "support/svr4_package.h"
#include "text/system_root.h"

namespace standin_test {

namespace fs = std::filesystem;

using test_build::kSanitizerBuild;

inline constexpr const char* kCommands[] = {"usr/bin/pkginfo", "usr/bin/pkgparam", "usr/sbin/pkgadd",
                                            "usr/sbin/pkgrm",  "usr/bin/pkgtrans", "usr/sbin/svcadm",
                                            "usr/bin/uname",   "usr/bin/zonename", "usr/sbin/zoneadm",
                                            "usr/sbin/smbios", "bin/pstack"};

inline constexpr char kAdmin[] =
    "mail=\ninstance=overwrite\npartial=quit\nrunlevel=quit\nidepend=quit\nrdepend=quit\nspace=quit\n"
    "setuid=nocheck\nconflict=quit\naction=nocheck\nbasedir=default\n";

struct Result {
  int status = -1;
  std::string out, err;
};

inline void WriteAll(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The start time of process `pid`, in clock ticks after boot as /proc/<pid>/stat gives it (field
// 22), or 0 when no such process runs.
inline unsigned long long ProcessStart(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t command = stat.rfind(')');
  if (command == std::string::npos) return 0;
  std::istringstream fields(stat.substr(command + 1));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number)
    if (number == 22) return std::strtoull(field.c_str(), nullptr, 10);
  return 0;
}

// The temporary files and folders of the stand-in tests lie in /tmp under names that tell the test
// process that made them, by id and start time: "standins-<what>-<pid>-<start>-XXXXXX", a template
// for mkstemp or mkdtemp; a folder made beside one, whose path has to begin with that one's, takes its
// name with "2" added. A test that its time limit kills cannot remove its own; every test removes, as
// it begins, those whose maker no longer runs (RemoveWhatEndedTestsLeft).
inline std::string TemporaryName(const std::string& what) {
  static const std::string owner = std::to_string(getpid()) + "-" + std::to_string(ProcessStart(getpid()));
  return "/tmp/standins-" + what + "-" + owner + "-XXXXXX";
}

// Removes `path` whole, though a file in it was made immutable or append-only (as a test makes a
// file that cannot be removed); errors are ignored, as another test may be removing it too.
inline void RemoveWhateverItHolds(const std::string& path) {
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(path, error); !error && entry != fs::end(entry);
       entry.increment(error)) {
    if (entry->is_symlink(error)) continue;
    const int fd = open(entry->path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL))) {
      flags &= ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) close(fd);
  }
  fs::remove_all(path, error);
}

// Removes the temporary files and folders (TemporaryName) of tests that have ended without removing
// them.
inline void RemoveWhatEndedTestsLeft() {
  static const std::regex named("standins-[a-z]+-([0-9]+)-([0-9]+)-[A-Za-z0-9]{6}2?");
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/tmp", error)) {
    std::smatch owner;
    const std::string name = entry.path().filename();
    if (!std::regex_match(name, owner, named)) continue;
    const long pid = std::strtol(owner[1].str().c_str(), nullptr, 10);
    if (pid > 0 &&
        ProcessStart(static_cast<pid_t>(pid)) == std::strtoull(owner[2].str().c_str(), nullptr, 10))
      continue;
    RemoveWhateverItHolds(entry.path());
  }
}

// Whether the test process works in a mount namespace of its own, private to it, which it enters
// once: the mounts a test makes (a small tmpfs, a file bound over itself) go with the process, so
// that a test its time limit kills leaves none behind. The stand-ins it starts share them. False
// where no such namespace can be made (as a user without the right to mount).
inline bool InPrivateMountNamespace() {
  static const bool entered = [] {
    if (unshare(CLONE_NEWNS) != 0) return false;
    // Made private before anything is mounted: a shared root would pass every mount on.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) return true;
    ADD_FAILURE() << "cannot make the mounts of the test's own namespace private: " << std::strerror(errno);
    return false;
  }();
  return entered;
}

// A stand-in started as `env -i` would start it (no environment at all), in a process group of its
// own so that a test can signal it together with the scripts it runs, and killed should the test
// end first. Its standard output goes to a file, or to `output` when one is given.
class RunningTool {
 public:
  // With a file size limit, a write past it fails (EFBIG) as a full disk would fail it. With a user
  // (as root), the tool runs as that user, with the group of the same number. `beforeExec`, when given,
  // is called in the new process last before the program starts (to give it a seccomp filter, say).
  RunningTool(const std::string& program, const std::vector<std::string>& args, int output = -1,
              rlim_t fileSizeLimit = RLIM_INFINITY, uid_t user = static_cast<uid_t>(-1),
              void (*beforeExec)() = nullptr) {
    int out = mkstemp(&outName_[0]), err = mkstemp(&errName_[0]);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      if (user != static_cast<uid_t>(-1) &&
          (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0))
        _exit(126);
      // After the change of user, which clears it.
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
      if (fileSizeLimit != RLIM_INFINITY) {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      dup2(output >= 0 ? output : out, 1);
      dup2(err, 2);
      int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      char* environment[] = {nullptr};
      if (beforeExec != nullptr) beforeExec();
      execve(program.c_str(), argv.data(), environment);
      _exit(127);
    }
    close(out);
    close(err);
  }
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;
  // A test that stops early ends the tool and whatever it started.
  ~RunningTool() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    Wait();
  }

  pid_t pid() const { return pid_; }

  // Whether the tool has ended within `seconds`; it is left to be waited for either way.
  bool EndsWithin(int seconds) { return ReportsWithin(seconds, WEXITED); }
  // Whether the tool has stopped (SIGSTOP) within `seconds`.
  bool StopsWithin(int seconds) { return ReportsWithin(seconds, WSTOPPED); }

  // The exit status, or 128 + the number of the signal that ended the tool.
  Result Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    Result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(outName_);
    result.err = read_file(errName_);
    unlink(outName_.c_str());
    unlink(errName_.c_str());
    return result;
  }

 private:
  // Whether waitid reports the change of state `what` (WEXITED, WSTOPPED) within `seconds`.
  bool ReportsWithin(int seconds, int what) {
    for (int tries = 0; tries < seconds * 100; ++tries) {
      siginfo_t reported{};
      if (waitid(P_PID, static_cast<id_t>(pid_), &reported, what | WNOHANG | WNOWAIT) == 0 &&
          reported.si_pid == pid_)
        return true;
      usleep(10000);
    }
    return false;
  }

  std::string outName_ = TemporaryName("out");
  std::string errName_ = TemporaryName("err");
  pid_t pid_ = -1;
};

inline Result RunEmptyEnvironment(const std::string& program, const std::vector<std::string>& args) {
  return RunningTool(program, args).Wait();
}

// The same, bounded: a program still running after `seconds` is killed with what it started, and its
// status is -1.
inline Result RunEmptyEnvironmentWithin(const std::string& program, const std::vector<std::string>& args,
                                        int seconds) {
  RunningTool tool(program, args);
  if (!tool.EndsWithin(seconds))
    return {-1, "", program + " was still running after " + std::to_string(seconds) + " seconds"};
  return tool.Wait();
}

using svr4_package::DefaultPackage;
using svr4_package::Item;
using svr4_package::PackageSpec;
using svr4_package::WritePackageDirectory;

inline mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

class StandinRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveWhatEndedTestsLeft();
    InPrivateMountNamespace();
    std::string name = TemporaryName("root");
    ASSERT_NE(mkdtemp(&name[0]), nullptr) << std::strerror(errno);
    root_ = name;
    fs::create_directories(root_ + "/usr/lib");
    fs::copy_file(util::system_path("/usr/lib/oskel-standin"), root_ + "/usr/lib/oskel-standin");
    for (const std::string command : kCommands) {
      fs::path link = root_ + "/" + command;
      fs::create_directories(link.parent_path());
      fs::create_symlink(fs::relative(root_ + "/usr/lib/oskel-standin", link.parent_path()), link);
    }
    WriteAll(root_ + "/var/svc/services", read_file(OSKEL_STANDIN_SERVICES));
    WriteAll(root_ + "/admin", kAdmin);
  }

  void TearDown() override { fs::remove_all(root_); }

  Result Tool(const std::string& command, const std::vector<std::string>& args) {
    return RunEmptyEnvironment(root_ + "/" + command, args);
  }

  // Builds the package directory and its datastream file; returns the file's path.
  std::string MakeDatastream(const PackageSpec& spec) {
    return svr4_package::MakeDatastream(root_ + "/usr/bin/pkgtrans", root_ + "/build", spec);
  }

  std::vector<std::string> AddArgs(const std::string& file) {
    return {"-n", "-a", root_ + "/admin", "-d", file, "all"};
  }
  std::vector<std::string> RemoveArgs(const std::string& name) {
    return {"-n", "-a", root_ + "/admin", name};
  }
  // A tool that hangs is killed after 10 seconds, with its status -1.
  Result ToolWithin10s(const std::string& command, const std::vector<std::string>& args) {
    return RunEmptyEnvironmentWithin(root_ + "/" + command, args, 10);
  }
  Result Add(const std::string& file) { return Tool("usr/sbin/pkgadd", AddArgs(file)); }
  Result Remove(const std::string& name) { return Tool("usr/sbin/pkgrm", RemoveArgs(name)); }

  std::vector<std::string> Records() {
    std::vector<std::string> names;
    if (fs::exists(root_ + "/var/sadm/pkg"))
      for (const auto& entry : fs::directory_iterator(root_ + "/var/sadm/pkg"))
        names.push_back(entry.path().filename().string());
    return names;
  }

  std::string root_;
};

inline bool AppearsWithin10s(const std::string& path) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (fs::exists(path)) return true;
    usleep(10000);
  }
  return false;
}

// Version 2.0 of the test package: a changed tool and a new file.
inline PackageSpec SecondVersion() {
  PackageSpec spec = DefaultPackage();
  spec.version = "2.0";
  spec.items[1].content = "#!/bin/sh\necho tool 2\n";
  spec.items.push_back({'f', "new.txt", "0644", "new\n"});
  return spec;
}

inline constexpr char kStrace[] = "/usr/bin/strace";
inline constexpr char kUnshare[] = "/usr/bin/unshare";
inline constexpr char kSetpriv[] = "/usr/bin/setpriv";

// The user nobody, with the group of the same number: the user other than root that tests run the
// tools as.
inline constexpr uid_t kNobody = 65534;

// What the next operation of the tests (PackageOperations::Next) prints when it has nothing of its own
// to do.
inline constexpr char kNone[] = "pkgrm: ERROR: no package associated with <oskelnone>\n";

// The arguments of strace that run `program` with `args` and trace the calls `calls` of that process
// alone (not of the programs it starts) into `log`, descriptors named by their files, with `more` of
// strace's own options.
inline std::vector<std::string> StraceArguments(const std::string& log, const std::string& calls,
                                                const std::vector<std::string>& more,
                                                const std::string& program,
                                                const std::vector<std::string>& args) {
  std::vector<std::string> traced = {"-o",  log,  "-qq",         "-y", "-s",
                                     "256", "-e", "signal=none", "-e", "trace=" + calls};
  traced.insert(traced.end(), more.begin(), more.end());
  // LeakSanitizer cannot work in a traced process, and ends it.
  if (kSanitizerBuild) traced.insert(traced.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0"});
  traced.push_back(program);
  traced.insert(traced.end(), args.begin(), args.end());
  return traced;
}

// Class-action scripts that install the files they are given by copying them, and remove them.
inline constexpr char kCopyingClassScript[] =
    "while read source target; do cp \"$source\" \"$target\" || exit 1; done\n";
inline constexpr char kRemovingClassScript[] = "while read path; do rm -f \"$path\"; done\n";

// Another small package, with one file in the test package's base directory.
inline PackageSpec UnrelatedPackage() {
  PackageSpec spec;
  spec.pkg = "oskelother";
  spec.items = {{'f', "other.txt", "0644", "other\n"}};
  return spec;
}

// Shell lines that wait for the file `name` at the top of the root, 10 ms at a time; the script ends
// with status 3 when it has not come after `tries` of them.
inline std::string AwaitingFile(const std::string& name, int tries = 1000) {
  return "n=0\nwhile [ ! -e \"$PKG_INSTALL_ROOT/" + name + "\" ]; do\n  n=$((n + 1))\n  [ $n -lt " +
         std::to_string(tries) + " ] || exit 3\n  sleep 0.01\ndone\n";
}

// A postinstall that shows it runs, by a file at the top of the root, then waits to be ended.
inline constexpr char kStoppingPostinstall[] = "touch \"$PKG_INSTALL_ROOT/running\"\nexec sleep 30\n";

class PackageOperations : public StandinRoot {
 protected:
  // The next operation, one that changes nothing of its own: pkgrm of a package that is not there.
  Result Next() { return ToolWithin10s("usr/sbin/pkgrm", RemoveArgs("oskelnone")); }

  // Gives `user`, with the group of the same number, the root and everything in it.
  void GiveRootTo(uid_t user) {
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0) << entry.path();
    ASSERT_EQ(chown(root_.c_str(), user, user), 0);
  }

  // The folders package operations keep: staging, or finished (complete or undone) and not yet
  // deleted.
  std::vector<std::string> Staging() {
    std::vector<std::string> names;
    for (const auto& name : Records())
      if (name.rfind(".stage-", 0) == 0 || name.rfind(".finished-", 0) == 0) names.push_back(name);
    return names;
  }

  std::string RecordedVersion() {
    std::string info = root_ + "/var/sadm/pkg/oskeltest/pkginfo";
    if (!fs::exists(info)) return "";
    std::istringstream lines(read_file(info));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("VERSION=", 0) == 0) return line.substr(8);
    return "?";
  }

  // Every path of `spec` is in place with its content and the record names its version, or (an
  // empty `spec` version) none of the paths nor the record is there.
  void ExpectWholeOrAbsent(const PackageSpec& spec, const std::string& context) {
    const std::string base = root_ + "/opt/oskeltest/";
    EXPECT_EQ(RecordedVersion(), spec.version) << context;
    bool present = !spec.version.empty();
    EXPECT_EQ(Records(), present ? std::vector<std::string>{"oskeltest"} : std::vector<std::string>{})
        << context;
    EXPECT_EQ(ModeOf(base + "bin"), present ? S_IFDIR | 0755 : 0u) << context;
    EXPECT_EQ(ModeOf(base + "bin/link"), present ? S_IFLNK | 0777 : 0u) << context;
    for (const auto& item : SecondVersion().items) {
      if (item.type != 'f') continue;
      auto listed = std::find_if(spec.items.begin(), spec.items.end(),
                                 [&item](const Item& own) { return own.path == item.path; });
      if (present && listed != spec.items.end())
        EXPECT_EQ(read_file(base + item.path), listed->content) << context << ": " << item.path;
      else
        EXPECT_EQ(ModeOf(base + item.path), 0u) << context << ": " << item.path;
    }
  }
};

// Each path below `top`, with its type, mode, owner and content or link target.
inline std::map<std::string, std::string> Manifest(const std::string& top) {
  std::map<std::string, std::string> manifest;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(top, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    struct stat info {};
    const std::string path = it->path();
    if (lstat(path.c_str(), &info) != 0) continue;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    std::string described = std::string(S_ISDIR(info.st_mode) ? "directory " : "file ") + mode + " " +
                            std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
    if (S_ISREG(info.st_mode)) described += " " + read_file(path);
    if (S_ISLNK(info.st_mode)) described = "link to " + fs::read_symlink(path).string();
    manifest[path.substr(top.size())] = described;
  }
  return manifest;
}

// Package operations beside a folder outside the root, `outside_`, for what a test puts where no
// stand-in step may reach.
class PackageOperationsBesideAFolder : public PackageOperations {
 protected:
  void SetUp() override {
    PackageOperations::SetUp();
    std::string name = TemporaryName("outside");
    ASSERT_NE(mkdtemp(&name[0]), nullptr) << std::strerror(errno);
    outside_ = name;
  }

  void TearDown() override {
    if (!outside_.empty()) RemoveWhateverItHolds(outside_);
    PackageOperations::TearDown();
  }

  std::string outside_;
};

// A root whose package records (var/sadm/pkg, where pkgadd keeps what it moves aside) lie on
// another file system than the packages' files: a tmpfs mounted there in the test's own mount
// namespace, with no link on the way that leads out of the root.
class CrossDevicePackageOperations : public PackageOperations {
 protected:
  void SetUp() override {
    PackageOperations::SetUp();
    if (!InPrivateMountNamespace()) GTEST_SKIP() << "no mount namespace of the test's own can be made here";
    records_ = root_ + "/var/sadm/pkg";
    fs::create_directories(records_);
    if (mount("tmpfs", records_.c_str(), "tmpfs", 0, "mode=0755") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs at " << records_ << ": " << std::strerror(errno);
    mounted_ = true;
    struct stat records {
    }, root{};
    ASSERT_EQ(stat(records_.c_str(), &records), 0);
    ASSERT_EQ(stat(root_.c_str(), &root), 0);
    ASSERT_NE(records.st_dev, root.st_dev) << "the tmpfs at " << records_ << " is not another file system";
  }

  void TearDown() override {
    if (mounted_) umount2(records_.c_str(), MNT_DETACH);
    PackageOperations::TearDown();
  }

  std::string records_;
  bool mounted_ = false;
};

}  // namespace standin_test
