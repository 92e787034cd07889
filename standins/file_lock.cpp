#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "beneath_root.h"
#include "failure.h"
#include "files.h"
#include "interruption.h"
#include "operations_at.h"
#include "paths.h"
#include "processes.h"
#include "system_root.h"
#include "text.h"

namespace standin {

namespace {

const long kDefaultWaitSeconds = 60;
const long kLongestWaitSeconds = 86400;

}  // namespace

long LockWaitSeconds() {
  std::string content;
  if (!ReadRootFile("/etc/standins/locks.conf", content)) return kDefaultWaitSeconds;
  KeyValues settings = ParseKeyValues(content);
  if (!HasKey(settings, "wait")) return kDefaultWaitSeconds;
  std::string value = Lookup(settings, "wait");
  if (!IsDecimal(value, 5) || std::stol(value) > kLongestWaitSeconds)
    throw Failure(1, RootPath("/etc/standins/locks.conf") + ": wait \"" + value +
                         "\" is not a number of seconds (0 to " + std::to_string(kLongestWaitSeconds) + ")");
  return std::stol(value);
}

WaitEnd WaitFor(long seconds, const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (ready()) return WaitEnd::kReady;
    if (PendingInterrupt() != 0) return WaitEnd::kInterrupted;
    if (std::chrono::steady_clock::now() >= deadline) return WaitEnd::kTimedOut;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

namespace {

// The exclusive holder as it names itself in the lock file: "<pid> <start time>". The start time
// tells the holder from a later process that was given the id of a killed one. None (pid 0) when it
// names nobody in that form.
ProcessName ReadHolder(int fd, const std::string& path) {
  char text[48] = {};
  ssize_t got = pread(fd, text, sizeof text - 1, 0);
  if (got < 0) throw Failure(1, "cannot read the lock file " + path + ": " + std::strerror(errno));
  if (got == 0) return {};
  std::vector<std::string> words = SplitWords(std::string(text, static_cast<size_t>(got)));
  ProcessName holder;
  if (words.size() != 2 || !IsDecimal(words[0], 9) || !IsDecimal(words[1], 19)) return holder;
  holder.pid = static_cast<pid_t>(std::stol(words[0]));
  holder.start = std::stoull(words[1]);
  return holder;
}

Failure NotARegularFile(const std::string& path, mode_t mode) {
  return Failure(1,
                 "cannot use the lock file " + path + ": it is " + FileKind(mode) + ", not a regular file");
}

// Opens (creating) the lock file `name` of `directory`, refusing anything but a regular file. O_NONBLOCK
// keeps the open of a FIFO or a device from waiting for a peer; it changes nothing for a regular file.
int OpenLockFile(int directory, const std::string& name, const std::string& path, FileLock::Mode mode) {
  int flags =
      (mode == FileLock::kExclusive ? O_RDWR : O_RDONLY) | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = openat(directory, name.c_str(), flags, 0644);
  struct stat info;
  if (fd < 0) {
    std::string reason = std::strerror(errno);
    if (ExamineAt(directory, name, info, path) && !S_ISREG(info.st_mode))
      throw NotARegularFile(path, info.st_mode);
    throw Failure(1, "cannot open the lock file " + path + ": " + reason);
  }
  if (fstat(fd, &info) != 0) {
    std::string reason = std::strerror(errno);
    close(fd);
    throw Failure(1, "cannot examine the lock file " + path + ": " + reason);
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    throw NotARegularFile(path, info.st_mode);
  }
  return fd;
}

}  // namespace

FileLock::FileLock(const std::string& lockFile, Mode mode, const std::string& guarded) {
  long waitSeconds = LockWaitSeconds();
  const std::string path = RootPath(lockFile);
  const Descriptor folder = MakeDirectories(DirName(lockFile));
  fd_ = OpenLockFile(folder.get(), BaseName(lockFile), path, mode);
  bool within = false;
  WaitEnd end;
  try {
    end = WaitFor(waitSeconds, [&] {
      for (;;) {
        if (flock(fd_, (mode == kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) throw Failure(1, "cannot lock " + path + ": " + std::strerror(errno));
        break;
      }
      // Started by the holder's package scripts: part of its operation.
      const ProcessName holder = ReadHolder(fd_, path);
      within = holder.start != 0 && IsWithin(getpid(), holder);
      if (within) operation_ = holder;
      return within;
    });
  } catch (...) {
    close(fd_);
    throw;
  }
  if (end != WaitEnd::kReady) {
    close(fd_);
    throw Failure(1, guarded + " is locked by another operation; gave up after waiting " +
                         std::to_string(waitSeconds) + " seconds");
  }
  if (within) return;
  if (mode == kExclusive) {
    holdsExclusive_ = true;
    unsigned long long started = StartTimeOf(getpid());
    if (started == 0) {
      close(fd_);
      throw Failure(1, "cannot name this process in " + path + ": its start time cannot be read from /proc/" +
                           std::to_string(getpid()) + "/stat");
    }
    operation_.pid = getpid();
    operation_.start = started;
    std::string holder = std::to_string(getpid()) + " " + std::to_string(started) + "\n";
    if (ftruncate(fd_, 0) != 0 ||
        pwrite(fd_, holder.data(), holder.size(), 0) != static_cast<ssize_t>(holder.size())) {
      std::string reason = std::strerror(errno);
      close(fd_);
      throw Failure(1, "cannot write " + path + ": " + reason);
    }
  }
}

FileLock::~FileLock() {
  // A holder that stays (one killed, or ended by a signal) names a process that has ended: a later
  // process given its id started at another time, so no later command runs within it.
  if (holdsExclusive_) (void)!ftruncate(fd_, 0);
  close(fd_);
}

}  // namespace standin
