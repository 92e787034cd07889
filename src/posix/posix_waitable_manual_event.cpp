/*
 * Implements the pipe-backed manual-reset event. The constructor creates the pipe, and SetState,
 * under m_mutex, writes one byte when setting and reads it back when clearing. Pollers add the
 * read end to their poll set, then ask IsSignalled. m_state and m_byte_in_pipe differ only after a
 * failed write.
 */
#include "posix/posix_waitable_manual_event.h"

#include <errno.h>
#include <unistd.h>

#include "exc/errno_exc.h"
#include "logging/standard_sections.h"

namespace posix {

CPosixWaitableManualEvent::CPosixWaitableManualEvent(bool initiallySet)
    : m_state(false), m_read_fd(-1), m_write_fd(-1), m_byte_in_pipe(false) {
  int fds[2];
  if (::pipe(fds) != 0) {
    throw errno_exc_t("Failed to create pipe instance.", errno);
  }
  m_read_fd = fds[0];
  m_write_fd = fds[1];
  if (initiallySet) {
    WriteByte();
    m_state = true;
  }
}

CPosixWaitableManualEvent::~CPosixWaitableManualEvent() {
  if (m_read_fd != -1) {
    ::close(m_read_fd);
    m_read_fd = -1;
  }
  if (m_write_fd != -1) {
    ::close(m_write_fd);
    m_write_fd = -1;
  }
}

void CPosixWaitableManualEvent::WriteByte() {
  const char byte = 0;
  ssize_t written;
  do {
    written = ::write(m_write_fd, &byte, 1);
  } while (written == -1 && errno == EINTR);
  if (written == 1) {
    m_byte_in_pipe = true;
  } else {
    logging::default_section().error("Failed to write to the event pipe");
  }
}

void CPosixWaitableManualEvent::SetState(bool signalled) {
  boost::mutex::scoped_lock guard(m_mutex);
  // Returning early keeps at most one byte in the pipe, so one read always empties it.
  if (signalled == m_state) {
    return;
  }
  if (signalled) {
    WriteByte();
  } else if (m_byte_in_pipe) {
    char byte;
    ssize_t got;
    do {
      got = ::read(m_read_fd, &byte, 1);
    } while (got == -1 && errno == EINTR);
    m_byte_in_pipe = false;
  }
  m_state = signalled;
}

void CPosixWaitableManualEvent::AppendPollDescriptors(std::vector<int>& descriptors) {
  boost::mutex::scoped_lock guard(m_mutex);
  descriptors.push_back(m_read_fd);
}

bool CPosixWaitableManualEvent::IsSignalled() {
  boost::mutex::scoped_lock guard(m_mutex);
  return m_state;
}

}  // namespace posix
