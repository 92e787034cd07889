// The cover of the admin file against termination signals, seen from a second thread of the process,
// which may take a signal while the main thread makes the file.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "installer/sun_svr4_package_deployer.h"
#include "installer/termination_cleanup.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// The process that makes an admin file: termination cleanup installed, a second thread alive that
// takes termination signals, the main thread holding them back (so that the signal lands on the
// other thread at any moment of the making).
[[noreturn]] void MakeAdminFileBesideAnotherThread(const std::string& folder) {
  oskelinstaller::InstallTerminationCleanup();
  std::thread other([] {
    for (;;) pause();
  });
  other.detach();
  sigset_t termination;
  sigemptyset(&termination);
  sigaddset(&termination, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &termination, nullptr);
  try {
    oskelinstaller::CSunSvr4PackageDeployer deployer("pkgrm", "pkginfo", "pkgadd", "pkgparam", folder);
    _exit(0);
  } catch (...) {
    _exit(2);
  }
}

// The kernel holds the main thread in the open of the admin file, after the file came into being,
// until this process answers (fanotify permission event); SIGTERM comes meanwhile. The file must go
// with the process.
TEST(TerminationCleanup, AnAdminFileIsCoveredForEveryThreadFromTheMomentItExists) {
  scoped_temp_dir_t dir;
  const int watch = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
  if (watch == -1) GTEST_SKIP() << "fanotify permission events are not available: " << std::strerror(errno);
  ASSERT_EQ(
      0, fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, dir.path().c_str()))
      << std::strerror(errno);

  const pid_t maker = fork();
  if (maker == 0) MakeAdminFileBesideAnotherThread(dir.path());
  ASSERT_GT(maker, 0);

  pollfd ready{watch, POLLIN, 0};
  ASSERT_EQ(1, poll(&ready, 1, 30000)) << "the admin file was never opened";
  alignas(fanotify_event_metadata) char events[4096];
  const ssize_t got = read(watch, events, sizeof events);
  ASSERT_GE(got, static_cast<ssize_t>(sizeof(fanotify_event_metadata)));
  const auto* event = reinterpret_cast<const fanotify_event_metadata*>(events);
  EXPECT_EQ(maker, event->pid);
  ASSERT_EQ(0, kill(maker, SIGTERM));
  int status = 0;
  ASSERT_EQ(maker, waitpid(maker, &status, 0));
  // The opener has gone; the answer only releases the event.
  const fanotify_response allow{event->fd, FAN_ALLOW};
  (void)!write(watch, &allow, sizeof allow);
  close(event->fd);
  close(watch);

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
  EXPECT_EQ(std::vector<std::string>{}, FilesIn(dir.path()));
}

}  // namespace
