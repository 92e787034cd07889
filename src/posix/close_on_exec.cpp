/*
 * Adds FD_CLOEXEC while keeping the descriptor's other flags, throwing an errno exception when
 * either fcntl call fails.
 */
#include "posix/close_on_exec.h"

#include <errno.h>
#include <fcntl.h>

#include "exc/errno_exc.h"

namespace posix {

void SetCloseOnExec(int fd) {
  const int flags = fcntl(fd, F_GETFD);
  if (flags == -1) throw errno_exc_t("Failed to get file descriptor flags", errno);
  if (fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == -1)
    throw errno_exc_t("Failed to update file descriptor flags", errno);
}

}  // namespace posix
