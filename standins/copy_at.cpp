#include "copy_at.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "failure.h"
#include "operations_at.h"

namespace standin {

namespace {

// Copies the regular file open as `source` (described by `info`) into the new file `fd`: content, then
// owner as root, mode and times, and on disk before it is renamed into place, since a copy may become
// the only one. "" when it is done, or why not.
std::string CopyRegularFile(int source, const struct stat& info, int fd, const std::string& shown) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ErrnoText();
    if (got == 0) break;
    if (!WriteAll(fd, std::string(buffer, static_cast<size_t>(got)))) return ErrnoText();
  }
  try {
    TakeOnModeAndOwner(fd, shown, info.st_mode & 07777, info.st_uid, info.st_gid);
  } catch (const Failure& failure) {
    return failure.what();
  }
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  return futimens(fd, times) == 0 && fsync(fd) == 0 ? "" : ErrnoText();
}

// Makes the copy of `fromName` of `fromDirectory` (described by `info`) as `temporary` in
// `toDirectory`. "" when it is made, or why not; a copy begun is removed again.
std::string CopyToNewName(int fromDirectory, const std::string& fromName, const struct stat& info,
                          int toDirectory, const std::string& temporary) {
  const auto undo = [&](const std::string& reason) {
    unlinkat(toDirectory, temporary.c_str(), 0);
    return reason;
  };
  // What the messages of its steps call it: the caller names the file it copies.
  const std::string shown = "the copy";
  if (S_ISREG(info.st_mode)) {
    Descriptor source(openat(fromDirectory, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.valid()) return ErrnoText();
    Descriptor copy(
        openat(toDirectory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.valid()) return ErrnoText();
    const std::string copied = CopyRegularFile(source.get(), info, copy.get(), shown);
    if (!copied.empty()) return undo(copied);
    return copy.Close() == 0 ? "" : undo(ErrnoText());
  }
  if (S_ISLNK(info.st_mode)) {
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    ssize_t length = readlinkat(fromDirectory, fromName.c_str(), &target[0], target.size());
    if (length < 0) return ErrnoText();
    // Longer than when it was examined: it changed while it was read.
    if (static_cast<size_t>(length) >= target.size()) return ErrnoText(EAGAIN);
    target.resize(static_cast<size_t>(length));
    if (symlinkat(target.c_str(), toDirectory, temporary.c_str()) != 0) return ErrnoText();
    // A link's own times too: the copy stands for the link as it was.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    (void)utimensat(toDirectory, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
    // A link has no mode of its own to give.
    if (geteuid() == 0 &&
        fchownat(toDirectory, temporary.c_str(), info.st_uid, info.st_gid, AT_SYMLINK_NOFOLLOW) != 0)
      return undo(ErrnoText());
    return "";
  }
  if (S_ISFIFO(info.st_mode)) {
    if (mkfifoat(toDirectory, temporary.c_str(), 0600) != 0) return ErrnoText();
    Descriptor fifo;
    try {
      if (!OpenAt(toDirectory, temporary, O_PATH, fifo, shown)) return ErrnoText(ENOENT);
      TakeOnModeAndOwner(fifo.get(), shown, info.st_mode & 07777, info.st_uid, info.st_gid);
    } catch (const Failure& failure) {
      return undo(failure.what());
    }
    return "";
  }
  return "a file of its type cannot be copied";
}

}  // namespace

bool CopyAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName,
            const std::string& temporary, std::string& reason) {
  struct stat info;
  if (fstatat(fromDirectory, fromName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    reason = ErrnoText();
    return false;
  }
  reason = CopyToNewName(fromDirectory, fromName, info, toDirectory, temporary);
  if (!reason.empty()) return false;
  if (renameat(toDirectory, temporary.c_str(), toDirectory, toName.c_str()) != 0) {
    reason = ErrnoText();
    unlinkat(toDirectory, temporary.c_str(), 0);
    return false;
  }
  return true;
}

bool LinkOrCopyAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName,
                  const std::string& temporary, std::string& reason) {
  // Flags 0: a symbolic link gets a second name itself, its target untouched.
  if (linkat(fromDirectory, fromName.c_str(), toDirectory, toName.c_str(), 0) == 0) return true;
  // EPERM and EMLINK: a file system without hard links, or a file with too many of them.
  if (errno != EXDEV && errno != EPERM && errno != EMLINK) {
    reason = ErrnoText();
    return false;
  }
  const std::string linking = ErrnoText();
  std::string copying;
  if (CopyAt(fromDirectory, fromName, toDirectory, toName, temporary, copying)) return true;
  reason = linking + ", and copying failed: " + copying;
  return false;
}

}  // namespace standin
