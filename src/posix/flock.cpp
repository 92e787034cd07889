#include "posix/flock.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace posix {

namespace {

// The interface's own bit values, not this platform's F_* lock types.
constexpr int kShared = 1;
constexpr int kExclusive = 2;
constexpr int kNonBlocking = 4;
constexpr int kUnlock = 8;

}  // namespace

int flock(int fd, int operation) {
  short type = 0;
  switch (operation & (kShared | kExclusive | kUnlock)) {
    case kExclusive:
      type = F_WRLCK;
      break;
    case kUnlock:
      type = F_UNLCK;
      break;
    case kShared:
      type = F_RDLCK;
      break;
    default:
      errno = EINVAL;
      return -1;
  }

  struct ::flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however it grows
  return fcntl(fd, (operation & kNonBlocking) != 0 ? F_SETLK : F_SETLKW, &lock);
}

}  // namespace posix
