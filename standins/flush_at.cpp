#include "flush_at.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "descriptor.h"
#include "failure.h"
#include "system_root.h"

namespace standin {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Flushes the file system that holds `shown` (described by `info`, in the directory `directory`, or
// the directory itself when `name` is "."), for a path that cannot be opened itself: through the
// nearest folder above it on that file system that can be opened, up to the system root. What lies
// above the root is never opened, not even to be flushed.
bool FlushFileSystemOf(int directory, const std::string& name, const struct stat& info,
                       const std::string& shown, std::string& reason) {
  struct stat root;
  if (fstat(RootDirectory(), &root) != 0) {
    reason = "cannot examine the system root to flush " + shown + " to disk: " + ErrnoText();
    return false;
  }
  std::string why = "it cannot be opened (" + std::string(std::strerror(EACCES)) + ")";
  if (name == "." && SameFile(info, root)) {
    reason = "cannot flush " + shown + " to disk: " + why + ", and nothing above it lies in the system root";
    return false;
  }
  Descriptor folder(name == "." ? openat(directory, "..", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                : fcntl(directory, F_DUPFD_CLOEXEC, 0));
  for (int depth = 0; folder.valid() && depth < 4096; ++depth) {
    struct stat there;
    if (fstat(folder.get(), &there) != 0) break;
    if (there.st_dev != info.st_dev) {
      why += ", and the folders above it lie on another file system";
      reason = "cannot flush " + shown + " to disk: " + why;
      return false;
    }
    Descriptor readable(openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.valid()) {
      if (syncfs(readable.get()) == 0) return true;
      reason = "cannot flush the file system of " + shown + " to disk: " + ErrnoText();
      return false;
    }
    if (errno != EACCES) {
      reason = "cannot flush " + shown + " to disk: " + why + ", nor can the folder above it be opened (" +
               ErrnoText() + ")";
      return false;
    }
    if (SameFile(there, root)) break;
    folder = Descriptor(openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  reason = "cannot flush " + shown + " to disk: " + why + ", nor can any folder above it on its file system";
  return false;
}

}  // namespace

bool FlushAt(int directory, const std::string& name, const std::string& shown, std::string& reason) {
  struct stat info;
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    reason = "cannot examine " + shown + " to flush it to disk: " + ErrnoText();
    return false;
  }
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return true;
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  Descriptor fd(openat(directory, name.c_str(), O_RDONLY | flags));
  if (!fd.valid() && errno == EACCES && S_ISREG(info.st_mode))
    fd = Descriptor(openat(directory, name.c_str(), O_WRONLY | flags));
  if (!fd.valid()) {
    // Gone since, or a link now: its folder's flush holds what is left of it.
    if (errno == ENOENT || errno == ELOOP) return true;
    if (errno == EACCES) return FlushFileSystemOf(directory, name, info, shown, reason);
    reason = "cannot open " + shown + " to flush it to disk: " + ErrnoText();
    return false;
  }
  // EINVAL: a file system that has nothing to flush for a directory.
  if (fsync(fd.get()) == 0 || (S_ISDIR(info.st_mode) && errno == EINVAL)) return true;
  reason = "cannot flush " + shown + " to disk: " + ErrnoText();
  return false;
}

}  // namespace standin
