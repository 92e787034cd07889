#pragma once

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

#include "installer/program/installer_process.h"

namespace installer_test {

// The built program started without waiting for it, in a process group of its own (so that the
// tools it leaves behind can be found), for tests that signal it, bound its run time or start it
// with standard descriptors closed or signals ignored. Outputs go to temporary files; standard input is
// /dev/null.
class background_installer_t {
 public:
  // `closed`: descriptors among 0, 1 and 2 that the program starts without; `ignored`: signals it
  // starts with ignored. `fileSizeLimit`: when not 0, no file the program writes can grow past so many
  // bytes (RLIMIT_FSIZE, with SIGXFSZ ignored, so that such a write fails with EFBIG as on a full file
  // system).
  explicit background_installer_t(const std::vector<std::string>& args, const std::vector<int>& closed = {},
                                  const std::vector<int>& ignored = {}, uint64_t fileSizeLimit = 0);
  // A program still running is killed with its group.
  ~background_installer_t();
  background_installer_t(const background_installer_t&) = delete;
  background_installer_t& operator=(const background_installer_t&) = delete;

  pid_t pid() const { return m_pid; }

  // Waits up to `seconds` for the program's end; false when it still runs, and then it is killed with
  // its group. The raw wait status is kept.
  bool Wait(int seconds);
  // After Wait: the raw wait status.
  int WaitStatus() const { return m_waitStatus; }
  // After Wait: the exit status (128 + the signal for a program ended by one) and both outputs.
  SProcessResult Result() const;
  // Waits up to `seconds` until no process of the program's group is left (the program's own end
  // included); false otherwise.
  bool WaitForGroup(int seconds) const;

 private:
  void KillGroup();

  pid_t m_pid = -1;
  bool m_running = false;
  int m_waitStatus = 0;
  std::string m_outName;
  std::string m_errName;
};

}  // namespace installer_test
