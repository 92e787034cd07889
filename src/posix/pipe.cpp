/*
 * Wraps an anonymous pipe's two descriptors: a constructor creates or adopts them, Read polls the
 * read end alongside an optional shared interrupt descriptor, and Write loops over partial writes.
 * Close and the two half-closes set each closed descriptor to -1, so a second close and the
 * destructor's own Close do nothing more. ToAsyncPipe hands both descriptors over and leaves the
 * same -1 state, so this object no longer closes them.
 */
#include "posix/pipe.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "posix/async_pipe.h"

namespace posix {

CPipe::CPipe(const boost::shared_ptr<CPipeInterrupt>& interrupt)
    : m_closed(true), m_readFd(-1), m_writeFd(-1), m_interrupt(interrupt) {
  // m_closed starts true and turns false only once both descriptors exist.
  int fds[2] = {-1, -1};
  if (pipe(fds) == -1) throw errno_exc_t("Failed to create pipe.", errno);
  m_readFd = fds[0];
  m_writeFd = fds[1];
  m_closed = false;
}

CPipe::CPipe(int readFd, int writeFd, const boost::shared_ptr<CPipeInterrupt>& interrupt)
    : m_closed(false), m_readFd(readFd), m_writeFd(writeFd), m_interrupt(interrupt) {}

CPipe::~CPipe() {
  Close();
  m_interrupt.reset();
}

boost::shared_ptr<CPipe> CreatePipe(const boost::shared_ptr<CPipeInterrupt>& interrupt) {
  return boost::shared_ptr<CPipe>(new CPipe(interrupt));
}

boost::shared_ptr<CPipe> CreatePipe(int readFd, int writeFd,
                                    const boost::shared_ptr<CPipeInterrupt>& interrupt) {
  return boost::shared_ptr<CPipe>(new CPipe(readFd, writeFd, interrupt));
}

int64_t CPipe::Read(void* buffer, int64_t size) {
  if (size <= 0) return 0;

  char* position = static_cast<char*>(buffer);
  int64_t remaining = size;
  int64_t total = 0;
  while (remaining > 0) {
    pollfd set[2] = {};
    set[0].fd = m_readFd;
    set[0].events = POLLIN;
    nfds_t count = 1;
    // Without an interrupt only the pipe is polled; with one, a signal on its read end also wakes
    // the wait.
    if (m_interrupt) {
      set[1].fd = m_interrupt->GetReadFd();
      set[1].events = POLLIN;
      count = 2;
    }

    const int result = poll(set, count, -1);
    if (result == -1) {
      // A poll cut short by a signal repeats with the same request.
      if (errno == EINTR || errno == EAGAIN) continue;
      throw errno_exc_t("Failed to poll pipe", errno);
    }
    if (result == 0) return total;

    if ((set[0].revents & POLLNVAL) != 0) throw exc::runtime_exc_t("Invalid poll request");
    // A hang-up alone still reads: once the writers are gone, read returns 0 and the loop ends
    // with what it has.
    if ((set[0].revents & (POLLIN | POLLHUP)) != 0) {
      const ssize_t got = read(m_readFd, position, static_cast<size_t>(remaining));
      if (got == 0) return total;
      if (got == -1) throw errno_exc_t("Failed to read data from pipe.", errno);
      total += got;
      position += got;
      remaining -= got;
    } else if (count == 2 && (set[1].revents & POLLIN) != 0) {
      return total;
    }
  }
  return total;
}

int64_t CPipe::Write(const void* data, int64_t size) {
  if (size < 1 || m_closed) return 0;

  const char* position = static_cast<const char*>(data);
  int64_t remaining = size;
  int64_t total = 0;
  // write may take only part of the data; e.g. 100 bytes with 60 written leaves 40 for the next
  // pass.
  while (remaining > 0 && !m_closed) {
    const ssize_t written = write(m_writeFd, position, static_cast<size_t>(remaining));
    if (written == -1) {
      if (errno == EINTR) continue;
      throw errno_exc_t("Failed to write data into pipe.", errno);
    }
    position += written;
    remaining -= written;
    total += written;
  }
  return total;
}

void CPipe::AttachToStdOut() {
  if (dup2(m_writeFd, STDOUT_FILENO) == -1) throw errno_exc_t("Failed to attach pipe to std out.", errno);
}

void CPipe::AttachToStdErr() {
  if (dup2(m_writeFd, STDERR_FILENO) == -1) throw errno_exc_t("Failed to attach pipe to std err.", errno);
}

void CPipe::AttachToStdIn() {
  if (dup2(m_readFd, STDIN_FILENO) == -1) throw errno_exc_t("Failed to attach pipe to std in.", errno);
}

void CPipe::Close() {
  CloseWriteEnd();
  CloseReadEnd();
  m_closed = true;
}

void CPipe::CloseWriteEnd() {
  if (m_writeFd != -1) {
    close(m_writeFd);
    m_writeFd = -1;
  }
}

void CPipe::CloseReadEnd() {
  if (m_readFd != -1) {
    close(m_readFd);
    m_readFd = -1;
  }
}

// The descriptors are set to -1 after the move so the destructor's Close cannot close what the new
// pipe owns.
boost::shared_ptr<CAsyncPipe> CPipe::ToAsyncPipe() {
  boost::shared_ptr<CAsyncPipe> async = boost::make_shared<CAsyncPipe>(m_readFd, m_writeFd);
  m_readFd = -1;
  m_writeFd = -1;
  m_closed = true;
  return async;
}

}  // namespace posix
