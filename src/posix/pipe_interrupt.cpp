/*
 * Creates a close-on-exec pipe whose write end Signal fills with an eight-byte value, making the
 * read end readable for any poll that includes it. The destructor closes whichever ends are open.
 */
#include "posix/pipe_interrupt.h"

#include <errno.h>
#include <unistd.h>

#include <cstdint>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "posix/close_on_exec.h"

namespace posix {

CPipeInterrupt::CPipeInterrupt() : m_readFd(-1), m_writeFd(-1) {
  int fds[2] = {-1, -1};
  if (pipe(fds) == -1) throw errno_exc_t("Failed to create pipe for an interrupt signaller.", errno);
  try {
    SetCloseOnExec(fds[0]);
    SetCloseOnExec(fds[1]);
  } catch (...) {
    // Not stored yet, so the destructor will not run for them.
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  m_readFd = fds[0];
  m_writeFd = fds[1];
}

CPipeInterrupt::~CPipeInterrupt() {
  if (m_readFd != -1) close(m_readFd);
  if (m_writeFd != -1) close(m_writeFd);
}

void CPipeInterrupt::Signal() {
  // Anything but a full eight-byte write throws.
  const uint64_t value = 1;
  if (write(m_writeFd, &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value)))
    throw exc::runtime_exc_t("CPipeInterrupt: failed to signal interruption");
}

}  // namespace posix
