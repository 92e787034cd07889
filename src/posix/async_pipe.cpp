/*
 * Wraps a pipe's two descriptors, set to non-blocking in the constructor. Read, Write and the two
 * waits check their state and wrap any error with the class name. The waits go through the shared
 * pipe-polling helpers and check poll's reported errors afterwards. Closing marks each end -1 so
 * that a repeated close does nothing, and the destructor closes whatever is left.
 */
#include "posix/async_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "posix/pipe_polling.h"

namespace posix {

namespace {

const char kClassName[] = "CAsyncPipe";

void set_non_blocking(int fd) {
  // Results deliberately unchecked: a descriptor that stays blocking only makes a later call wait.
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Passed to the polling helpers as the callback for a failed poll; it turns the errno into an
// exception.
void throw_poll_error(int error) { ThrowErrnoExc(error); }

}  // namespace

CAsyncPipe::CAsyncPipe(int readFd, int writeFd) : m_readFd(readFd), m_writeFd(writeFd), m_closed(false) {
  if (m_readFd == -1 && m_writeFd == -1) throw exc::runtime_exc_t("Bad pipe files descriptors.");
  if (m_readFd != -1) set_non_blocking(m_readFd);
  if (m_writeFd != -1) set_non_blocking(m_writeFd);
}

CAsyncPipe::~CAsyncPipe() {
  try {
    CloseWrite();
    CloseRead();
  } catch (const std::exception& e) {
    logging::default_section().error_with_exception("Unable to close async pipe.", e);
  }
}

int64_t CAsyncPipe::Read(void* buffer, size_t size) {
  try {
    if (m_closed) throw exc::runtime_exc_t("Pipe was closed.");
    // A read interrupted by a signal is tried again; only EAGAIN and other errors leave the loop.
    for (;;) {
      const ssize_t count = ::read(m_readFd, buffer, size);
      // 0 is end of stream (the write end closed) and is returned as it is.
      if (count != -1) return count;
      const int error = errno;
      if (error == EAGAIN) return -1;
      if (error != EINTR) throw errno_exc_t("Failed to read data from pipe.", error);
    }
  } catch (const std::exception& e) {
    // Any error, including "Pipe was closed.", leaves with this message prefixed by the class
    // name.
    exc::rethrow_with_message_fmt1("%1: Unable to read data from async pipe.", kClassName, e);
  }
}

int64_t CAsyncPipe::Write(const void* data, size_t length) {
  try {
    if (m_closed) throw exc::runtime_exc_t("Pipe was closed.");
    const ssize_t count = ::write(m_writeFd, data, length);
    if (count != -1) return count;
    const int error = errno;
    // Unlike Read, a write interrupted by a signal is not retried; the caller sees 0 and may wait
    // and try again.
    if (error == EINTR || error == EAGAIN) return 0;
    throw errno_exc_t("Failed to write data into pipe.", error);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("%1: Unable to write data to async pipe.", kClassName, e);
  }
}

bool CAsyncPipe::WaitDataForRead(const long& timeoutMs) {
  try {
    if (m_readFd == -1) throw exc::runtime_exc_t("The read end of the pipe is closed.");
    pollfd entry{};
    const bool ready = WaitForRead(&throw_poll_error, m_readFd, timeoutMs, entry);
    // Checked even when the end is ready, so an error or hang-up the poll reported is not taken as
    // plain readiness.
    CheckPipePollErrors(entry);
    return ready;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Unable to wait data for read (timeout: %2 ms).", kClassName,
                                 std::to_string(timeoutMs), e);
  }
}

bool CAsyncPipe::WaitDataForWrite(const long& timeoutMs) {
  try {
    if (m_writeFd == -1) throw exc::runtime_exc_t("The write end of the pipe is closed.");
    pollfd entry{};
    const bool ready = WaitForWrite(&throw_poll_error, m_writeFd, timeoutMs, entry);
    CheckPipePollErrors(entry);
    return ready;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Unable to wait data for write (timeout: %2 ms).", kClassName,
                                 std::to_string(timeoutMs), e);
  }
}

void CAsyncPipe::Close() {
  // The write end is closed first, as in the destructor.
  CloseWrite();
  CloseRead();
  // Only Close sets the flag; closing both ends one at a time still lets Read and Write call into
  // the closed descriptors.
  m_closed = true;
}

void CAsyncPipe::CloseRead() {
  if (m_readFd != -1) {
    close(m_readFd);
    m_readFd = -1;
  }
}

void CAsyncPipe::CloseWrite() {
  if (m_writeFd != -1) {
    close(m_writeFd);
    // -1 makes a second CloseWrite, or the destructor, skip this end.
    m_writeFd = -1;
  }
}

}  // namespace posix
