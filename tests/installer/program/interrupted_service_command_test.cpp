// A service command ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT sent to the program alone while svcadm
// waits for the service list's lock, which another process holds: the signal is passed on to svcadm,
// and the program ends by it once svcadm has ended, so that no svcadm changes the service later.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "installer/program/background_installer.h"
#include "installer/program/sysroot_file_guard.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "text/system_root.h"

namespace {

using installer_test::background_installer_t;
using installer_test::sysroot_file_guard_t;

const char kService[] = "svc:/application/oskelsvc:default";

// The parent's child whose command name is `name`, once one runs; 0 when none came within `seconds`.
pid_t WaitForChild(pid_t parent, const std::string& name, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  do {
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return 0;
    pid_t found = 0;
    while (const dirent* entry = readdir(processes)) {
      std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // "<pid> (<name>) <state> <ppid> ...": the name may hold blanks and parentheses.
      const std::string::size_type open = line.find('('), close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      char state = 0;
      int ppid = 0;
      if (line.substr(open + 1, close - open - 1) == name &&
          std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
        found = static_cast<pid_t>(std::stol(entry->d_name));
      }
    }
    closedir(processes);
    if (found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return 0;
}

// The service list's lock, held by this process (not an ancestor that svcadm would run within: the
// lock file names no holder) until the end of the scope or Release.
class service_list_lock_t {
 public:
  service_list_lock_t()
      : m_fd(open(util::system_path("/var/svc/.lockfile").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_NE(-1, m_fd) << std::strerror(errno);
    EXPECT_EQ(0, flock(m_fd, LOCK_EX | LOCK_NB)) << std::strerror(errno);
  }
  ~service_list_lock_t() { Release(); }
  service_list_lock_t(const service_list_lock_t&) = delete;
  service_list_lock_t& operator=(const service_list_lock_t&) = delete;

  void Release() {
    if (m_fd != -1) close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd;
};

TEST(InterruptedServiceCommand, ASignalWhileSvcadmWaitsEndsTheProgramAfterSvcadmAndLeavesTheService) {
  const std::string services = util::system_path("/var/svc/services");
  sysroot_file_guard_t guard(services);
  scoped_temp_dir_t logs;

  struct Case {
    std::string command;
    // The service's state before the command, which it keeps.
    std::string state;
  };
  const Case cases[] = {{"start-service", "disabled"}, {"stop-service", "online"}};
  for (const Case& c : cases) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      const std::string context = c.command + ", " + strsignal(signal);
      const std::string before = std::string(kService) + " " + c.state + "\n";
      guard.Write(before);
      service_list_lock_t lock;

      background_installer_t installer({c.command, "--log-path", logs.path()});
      ASSERT_NE(0, WaitForChild(installer.pid(), "svcadm", 60)) << context;
      ASSERT_EQ(0, kill(installer.pid(), signal)) << context;
      ASSERT_TRUE(installer.Wait(60)) << context;
      EXPECT_TRUE(WIFSIGNALED(installer.WaitStatus()) && WTERMSIG(installer.WaitStatus()) == signal)
          << context << ": wait status " << installer.WaitStatus();
      // svcadm ended before the program.
      EXPECT_TRUE(installer.WaitForGroup(0)) << context;

      // An svcadm left behind would take the lock now and change the service.
      lock.Release();
      EXPECT_TRUE(installer.WaitForGroup(60)) << context;
      EXPECT_EQ(before, read_file(services)) << context;
    }
  }
}

}  // namespace
