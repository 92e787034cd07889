#pragma once

namespace posix {

// BSD flock over fcntl record locks on the whole file. The operation bits are the BSD ones:
// shared 1, exclusive 2, non-blocking 4, unlock 8 (LOCK_SH, LOCK_EX, LOCK_NB, LOCK_UN).
// Returns 0, or -1 with errno set; exactly one of shared, exclusive and unlock must be given
// (else EINVAL). Without the non-blocking bit it waits until the lock is granted.
int flock(int fd, int operation);

}  // namespace posix
