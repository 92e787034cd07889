/*
 * Wraps the FICLONERANGE ioctl, turning its failure into an errno exception that names the offsets
 * and length.
 */
#include "posix/clone_file_extent.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <string>

#include "exc/errno_exc.h"

namespace posix {

int clone_file_extent(int targetFd, uint64_t targetOffset, int sourceFd, uint64_t sourceOffset,
                      uint64_t length) {
  file_clone_range range;
  range.src_fd = sourceFd;
  range.src_offset = sourceOffset;
  range.src_length = length;
  range.dest_offset = targetOffset;
  const int result = ::ioctl(targetFd, FICLONERANGE, &range);
  if (result == -1) {
    // Saved before the message strings are built, since their allocation may change errno.
    const int error = errno;
    throw errno_exc_t("Failed to clone file extent. Source offset: %1, target offset: %2, length: %3",
                      std::to_string(sourceOffset), std::to_string(targetOffset), std::to_string(length),
                      error);
  }
  // Only a result other than -1 gets here.
  return result;
}

}  // namespace posix
