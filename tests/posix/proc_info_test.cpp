#include "posix/proc_info.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/scoped_temp_dir.h"

namespace {

// A child process that is killed and reaped at the end of the scope.
class child_t {
 public:
  explicit child_t(pid_t pid) : pid_(pid) {}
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
  for (const auto& record : list)
    if (record && record->pid == pid) return true;
  return false;
}

// Waits until the child has replaced its image. During exec the new executable can show before the
// new command line does, so both are awaited.
void wait_for_exec(pid_t pid, const std::string& program, const std::vector<std::string>& commandLine) {
  for (int i = 0; i < 500; ++i) {
    posix::proc::process_info_ptr_t info = posix::proc::GetProcessInfo(pid);
    if (info && info->executable == program && info->commandLine == commandLine) return;
    ::usleep(10000);
  }
}

TEST(ProcInfo, CommandLinePiecesKeepEmptyOnesAndDropAnUnterminatedRest) {
  scoped_temp_dir_t dir;
  std::ofstream(dir.file("cmdline"), std::ios::binary) << std::string("a\0\0c\0", 5);
  EXPECT_EQ((std::vector<std::string>{"a", "", "c"}), posix::proc::ReadCommandLine(dir.path()));
  std::ofstream(dir.file("cmdline"), std::ios::binary | std::ios::trunc) << std::string("x\0tail", 6);
  EXPECT_EQ((std::vector<std::string>{"x"}), posix::proc::ReadCommandLine(dir.path()));
  EXPECT_TRUE(posix::proc::ReadCommandLine(dir.file("missing")).empty());
}

TEST(ProcInfo, AnUnusedPidHasNoRecord) {
  pid_t pid = 4194303;
  while (pid > 1 && ::kill(pid, 0) == 0) --pid;
  EXPECT_EQ(nullptr, posix::proc::GetProcessInfo(pid));
}

TEST(ProcInfo, ASpawnedProgramIsFoundByPathAndByName) {
  const pid_t pid = ::fork();
  ASSERT_NE(-1, pid);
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
  EXPECT_TRUE(holds_pid(posix::proc::FindProcessesByExecutable("/usr/bin/sleep"), pid));
  EXPECT_TRUE(holds_pid(posix::proc::FindProcessesByExecutable("sleep"), pid));
  EXPECT_TRUE(posix::IsProcessRunning("/usr/bin/sleep"));
  EXPECT_FALSE(posix::IsProcessRunning("/opt/oskel/no-such-program-running"));
}

TEST(ProcInfo, TheHolderOfAnFcntlLockIsFound) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("locked");
  std::ofstream(path) << "x";
  EXPECT_TRUE(posix::proc::FindProcessesLockingFile(path).empty());
  EXPECT_TRUE(posix::proc::FindProcessesLockingFile(dir.file("missing")).empty());

  int ready[2];
  ASSERT_EQ(0, ::pipe(ready));
  const pid_t pid = ::fork();
  ASSERT_NE(-1, pid);
  if (pid == 0) {
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const char result = (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) ? '1' : '0';
    (void)!::write(ready[1], &result, 1);
    ::pause();
    ::_exit(0);
  }
  child_t child(pid);
  ::close(ready[1]);
  char result = 0;
  ASSERT_EQ(1, ::read(ready[0], &result, 1));
  ::close(ready[0]);
  ASSERT_EQ('1', result);

  const std::vector<posix::proc::process_info_ptr_t> holders = posix::proc::FindProcessesLockingFile(path);
  ASSERT_EQ(1u, holders.size());
  ASSERT_NE(nullptr, holders[0]);
  EXPECT_EQ(pid, holders[0]->pid);
}

}  // namespace
