/*
 * Tests lookups of processes through /proc: splitting a command-line file, building a record for
 * one pid, searching by executable path or name, and finding which processes hold locks on a file.
 * Forked children serve as the processes to find: one execs sleep, others take locks and pause.
 * child_t kills and reaps each child when its scope ends, so no test leaves a process behind.
 * hold_locks waits on a pipe until the child reports that its locks are taken, so the parent never
 * queries before they exist. ReadLockHolders is checked on literal /proc/locks text against a
 * fixed device and inode.
 */
#include "posix/proc_info.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/scoped_temp_dir.h"

namespace {

// A child process that is killed and reaped at the end of the scope.
class child_t {
 public:
  explicit child_t(pid_t pid) : pid_(pid) {}
  // A pid of -1 comes from a failed hold_locks; kill with -1 would signal every process the caller
  // may signal, and with 0 the whole process group, so neither is sent.
  ~child_t() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

bool holds_pid(const std::vector<posix::proc::process_info_ptr_t>& list, pid_t pid) {
  // Null records in the list are skipped rather than dereferenced.
  for (const auto& record : list)
    if (record && record->pid == pid) return true;
  return false;
}

// Waits until the child has replaced its image. During exec the new executable can show before the
// new command line does, so both are awaited.
void wait_for_exec(pid_t pid, const std::string& program, const std::vector<std::string>& commandLine) {
  // At most 500 tries 10 ms apart, about five seconds; on time-out it returns silently and the
  // assertions that follow report the failure.
  for (int i = 0; i < 500; ++i) {
    posix::proc::process_info_ptr_t info = posix::proc::GetProcessInfo(pid);
    if (info && info->executable == program && info->commandLine == commandLine) return;
    ::usleep(10000);
  }
}

TEST(ProcInfo, CommandLinePiecesKeepEmptyOnesAndDropAnUnterminatedRest) {
  scoped_temp_dir_t dir;
  // The length 5 is needed because the literal holds NULs: "a", "" and "c", each ended by a NUL,
  // so the empty piece between two NULs is kept.
  std::ofstream(dir.file("cmdline"), std::ios::binary) << std::string("a\0\0c\0", 5);
  EXPECT_EQ((std::vector<std::string>{"a", "", "c"}), posix::proc::ReadCommandLine(dir.path()));
  // "tail" has no terminating NUL, so only "x" comes back.
  std::ofstream(dir.file("cmdline"), std::ios::binary | std::ios::trunc) << std::string("x\0tail", 6);
  EXPECT_EQ((std::vector<std::string>{"x"}), posix::proc::ReadCommandLine(dir.path()));
  // A directory that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(posix::proc::ReadCommandLine(dir.file("missing")).empty());
}

TEST(ProcInfo, AnUnusedPidHasNoRecord) {
  // Counts down from 4194303, the largest pid Linux allows, to the first pid that kill with signal
  // 0 refuses.
  pid_t pid = 4194303;
  while (pid > 1 && ::kill(pid, 0) == 0) --pid;
  EXPECT_EQ(nullptr, posix::proc::GetProcessInfo(pid));
}

TEST(ProcInfo, ASpawnedProgramIsFoundByPathAndByName) {
  const pid_t pid = ::fork();
  ASSERT_NE(-1, pid);
  // In the child: exec sleep through PATH; if exec fails it exits with 127 and wait_for_exec times
  // out.
  if (pid == 0) {
    ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  child_t child(pid);
  wait_for_exec(pid, "/usr/bin/sleep", {"sleep", "30"});

  const posix::proc::process_info_ptr_t info = posix::proc::GetProcessInfo(pid);
  ASSERT_NE(nullptr, info);
  EXPECT_EQ("/usr/bin/sleep", info->executable);
  EXPECT_EQ((std::vector<std::string>{"sleep", "30"}), info->commandLine);
  // The same child is found both by its full executable path and by the bare program name.
  EXPECT_TRUE(holds_pid(posix::proc::FindProcessesByExecutable("/usr/bin/sleep"), pid));
  EXPECT_TRUE(holds_pid(posix::proc::FindProcessesByExecutable("sleep"), pid));
  EXPECT_TRUE(posix::IsProcessRunning("/usr/bin/sleep"));
  EXPECT_FALSE(posix::IsProcessRunning("/opt/oskel/no-such-program-running"));
}

// A child that takes the locks `take` takes on the file at `path`, and holds them until it is killed.
template <class Take>
pid_t hold_locks(const std::string& path, Take take) {
  int ready[2];
  // A failed pipe gives -1, which the caller's ASSERT_GT rejects.
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child reports '1' only when every lock in `take` succeeded, then pauses holding them.
    const char result = take(path) ? '1' : '0';
    (void)!::write(ready[1], &result, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char result = 0;
  // The parent closed its write end first, so a child that dies before writing makes read return 0
  // instead of blocking.
  const bool held = pid > 0 && ::read(ready[0], &result, 1) == 1 && result == '1';
  ::close(ready[0]);
  // A child that could not take its locks is killed and reaped here, and -1 tells the caller.
  if (!held && pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

bool lock_range(int fd, off_t start) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = 1;
  // F_SETLK does not wait: a conflicting lock makes it fail at once, so a test cannot hang on a
  // lock.
  return ::fcntl(fd, F_SETLK, &lock) == 0;
}

TEST(ProcInfo, TheHolderOfAnFcntlLockIsFound) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("locked");
  std::ofstream(path) << "x";
  // With no lock taken, an existing file and a missing one both have no holders.
  EXPECT_TRUE(posix::proc::FindProcessesLockingFile(path).empty());
  EXPECT_TRUE(posix::proc::FindProcessesLockingFile(dir.file("missing")).empty());

  const child_t child(hold_locks(path, [](const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDWR);
    return fd >= 0 && lock_range(fd, 0);
  }));
  ASSERT_GT(child.pid(), 0);

  const std::vector<posix::proc::process_info_ptr_t> holders = posix::proc::FindProcessesLockingFile(path);
  ASSERT_EQ(1u, holders.size());
  ASSERT_NE(nullptr, holders[0]);
  EXPECT_EQ(child.pid(), holders[0]->pid);
}

// /proc/locks has a line for each range a process locks and for each flock; the list names each
// process once.
TEST(ProcInfo, AProcessHoldingSeveralLocksOnTheFileIsListedOnce) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("locked");
  std::ofstream(path) << "xyz";
  // The first child holds two one-byte write ranges, on bytes 0 and 2, plus a shared flock through
  // a second descriptor; the second child locks byte 1, which overlaps neither range.
  const child_t first(hold_locks(path, [](const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDWR);
    const int other = ::open(file.c_str(), O_RDONLY);
    return fd >= 0 && other >= 0 && lock_range(fd, 0) && lock_range(fd, 2) && ::flock(other, LOCK_SH) == 0;
  }));
  ASSERT_GT(first.pid(), 0);
  const child_t second(hold_locks(path, [](const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDWR);
    return fd >= 0 && lock_range(fd, 1);
  }));
  ASSERT_GT(second.pid(), 0);

  std::vector<pid_t> pids;
  for (const auto& record : posix::proc::FindProcessesLockingFile(path)) {
    ASSERT_NE(nullptr, record);
    pids.push_back(record->pid);
  }
  // Sorted so the check does not depend on the order the lookup returns holders in.
  std::sort(pids.begin(), pids.end());
  EXPECT_EQ((std::vector<pid_t>{std::min(first.pid(), second.pid()), std::max(first.pid(), second.pid())}),
            pids);
}

// The text of /proc/locks: FLOCK and POSIX locks on the file's device and inode, a holder once.
TEST(ProcInfo, LockHoldersAreReadFromTheLockListEachOnce) {
  // The lines below name "08:01:131090", matching this device 8:1 and inode 131090.
  const dev_t device = makedev(8, 1);
  const std::string kHeld = " ADVISORY  WRITE 4242 08:01:131090 0 EOF\n";
  struct Case {
    std::string what;
    std::string locks;
    std::vector<int32_t> holders;
  } const cases[] = {
      {"one lock", "1: POSIX" + kHeld, {4242}},
      {"a line shown twice",
       "1: POSIX" + kHeld + "2: FLOCK  ADVISORY  WRITE 7 08:01:131090 0 EOF\n1: POSIX" + kHeld,
       {4242, 7}},
      {"several locks of one holder",
       "1: POSIX  ADVISORY  WRITE 4242 08:01:131090 0 0\n2: FLOCK  ADVISORY  WRITE 7 08:01:131090 0 EOF\n"
       "3: POSIX  ADVISORY  READ  4242 08:01:131090 2 2\n4: FLOCK" +
           kHeld,
       {4242, 7}},
      {"a blocked waiter, other kinds, another file",
       "1: -> POSIX" + kHeld +
           "2: OFDLCK ADVISORY  WRITE -1 08:01:131090 0 EOF\n3: LEASE  ACTIVE    READ 5 08:01:131090 0 EOF\n"
           "4: POSIX  ADVISORY  WRITE 6 08:02:131090 0 EOF\n5: POSIX  ADVISORY  WRITE 8 08:01:131091 0 EOF\n",
       {}},
      {"numbers out of range",
       "1: POSIX  ADVISORY  WRITE 4294967338 08:01:131090 0 EOF\n"
       "2: POSIX  ADVISORY  WRITE 9 zz:01:131090 0 EOF\n3: POSIX  ADVISORY  WRITE 9 08:01:131090:0 0 EOF\n"
       "4: POSIX  ADVISORY  WRITE 9 08:01:18446744073709682706 0 EOF\n",
       {}},
      {"no line end after the last line", "1: POSIX  ADVISORY  WRITE 11 08:01:131090 0 EOF", {11}},
  };
  // Per case: duplicates collapse to one pid; a "->" waiter, OFDLCK, LEASE, another device or
  // another inode give nothing; a pid past 32 bits, a non-hex major, an extra field or an inode
  // past 64 bits reject the line; a last line without a line end still counts.
  for (const Case& c : cases) {
    EXPECT_EQ(c.holders, posix::proc::ReadLockHolders(c.locks, device, 131090)) << c.what;
  }
}

}  // namespace
