// Locks on the state files of the root: one package operation (or one change of the service list)
// at a time, readers beside each other.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "standin.h"

namespace standin {

namespace {

const long kDefaultWaitSeconds = 60;
const long kLongestWaitSeconds = 86400;

long WaitSeconds() {
  std::string content;
  if (!ReadFile(RootPath("/etc/standins/locks.conf"), content)) return kDefaultWaitSeconds;
  KeyValues settings = ParseKeyValues(content);
  if (!HasKey(settings, "wait")) return kDefaultWaitSeconds;
  std::string value = Lookup(settings, "wait");
  if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos ||
      std::stol(value) > kLongestWaitSeconds)
    throw Failure(1, RootPath("/etc/standins/locks.conf") + ": wait \"" + value +
                         "\" is not a number of seconds (0 to " + std::to_string(kLongestWaitSeconds) + ")");
  return std::stol(value);
}

// The process id an exclusive holder wrote into the lock file, or 0.
pid_t Holder(int fd) {
  char text[16] = {};
  ssize_t got = pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  long pid = 0;
  for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9' && pid < 100000000; ++i)
    pid = pid * 10 + (text[i] - '0');
  return static_cast<pid_t>(pid);
}

}  // namespace

FileLock::FileLock(const std::string& path, Mode mode, const std::string& guarded) {
  long waitSeconds = WaitSeconds();
  MakeDirs(DirName(path));
  fd_ = open(path.c_str(), (mode == kExclusive ? O_RDWR : O_RDONLY) | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) throw Failure(1, "cannot open the lock file " + path + ": " + std::strerror(errno));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (flock(fd_, (mode == kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      std::string reason = std::strerror(errno);
      close(fd_);
      throw Failure(1, "cannot lock " + path + ": " + reason);
    }
    // Started by the holder's package scripts: this command is part of the holder's operation.
    if (IsSelfOrAncestor(Holder(fd_))) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd_);
      throw Failure(1, guarded + " is locked by another operation; gave up after waiting " +
                           std::to_string(waitSeconds) + " seconds");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  if (mode == kExclusive) {
    holdsExclusive_ = true;
    std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd_, 0) != 0 ||
        pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
      std::string reason = std::strerror(errno);
      close(fd_);
      throw Failure(1, "cannot write " + path + ": " + reason);
    }
  }
}

FileLock::~FileLock() {
  // An id that stays (the holder was killed) names a process that has ended, which no later
  // command runs under; the next exclusive holder writes its own.
  if (holdsExclusive_) (void)!ftruncate(fd_, 0);
  close(fd_);
}

}  // namespace standin
