#pragma once

namespace posix {

// Marks a descriptor close-on-exec; throws posix::errno_exc_t when fcntl fails.
void SetCloseOnExec(int fd);

}  // namespace posix
