#include "installer/program/background_installer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "support/read_file.h"

namespace installer_test {

namespace {

const std::chrono::milliseconds kPollInterval(20);

bool Contains(const std::vector<int>& descriptors, int descriptor) {
  for (int d : descriptors) {
    if (d == descriptor) return true;
  }
  return false;
}

// Reaps what has ended of the group: the program, and the tools it left behind, which come to this
// process as their subreaper.
void ReapGroup(pid_t group) {
  int status = 0;
  while (waitpid(-group, &status, WNOHANG) > 0) {
  }
}

}  // namespace

background_installer_t::background_installer_t(const std::vector<std::string>& args,
                                               const std::vector<int>& closed,
                                               const std::vector<int>& ignored, uint64_t fileSizeLimit) {
  // Tools the program leaves behind become this process's children, so that they can be reaped and
  // their group seen to end.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  char outName[] = "/tmp/oskel-installer-out-XXXXXX";
  char errName[] = "/tmp/oskel-installer-err-XXXXXX";
  const int out = mkstemp(outName);
  const int err = mkstemp(errName);
  m_outName = outName;
  m_errName = errName;
  std::vector<std::string> argv{InstallerPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> words;
  for (std::string& word : argv) words.push_back(&word[0]);
  words.push_back(nullptr);
  m_pid = fork();
  if (m_pid == 0) {
    setpgid(0, 0);
    // A program or tool that a test ends by SIGQUIT leaves no core file behind.
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int descriptor : {in, out, err}) {
      if (descriptor > 2) close(descriptor);
    }
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
      if (Contains(closed, descriptor)) close(descriptor);
    }
    for (int signal : ignored) ::signal(signal, SIG_IGN);
    if (fileSizeLimit != 0) {
      // An ignored signal stays ignored across exec.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execv(words[0], words.data());
    _exit(127);
  }
  // Both sides set the group, so that it exists whichever runs first.
  if (m_pid > 0) setpgid(m_pid, m_pid);
  m_running = m_pid > 0;
  close(out);
  close(err);
}

background_installer_t::~background_installer_t() {
  if (m_pid > 0) {
    KillGroup();
    WaitForGroup(10);
  }
  unlink(m_outName.c_str());
  unlink(m_errName.c_str());
}

bool background_installer_t::Wait(int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (m_running) {
    const pid_t done = waitpid(m_pid, &m_waitStatus, WNOHANG);
    if (done == m_pid || (done == -1 && errno != EINTR)) {
      m_running = false;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) {
      KillGroup();
      waitpid(m_pid, &m_waitStatus, 0);
      m_running = false;
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

SProcessResult background_installer_t::Result() const {
  SProcessResult result;
  result.status = WIFEXITED(m_waitStatus)     ? WEXITSTATUS(m_waitStatus)
                  : WIFSIGNALED(m_waitStatus) ? 128 + WTERMSIG(m_waitStatus)
                                              : -1;
  result.out = read_file(m_outName);
  result.err = read_file(m_errName);
  return result;
}

bool background_installer_t::WaitForGroup(int seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    ReapGroup(m_pid);
    if (kill(-m_pid, 0) == -1 && errno == ESRCH) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

void background_installer_t::KillGroup() { kill(-m_pid, SIGKILL); }

}  // namespace installer_test
