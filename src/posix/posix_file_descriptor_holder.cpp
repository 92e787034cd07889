/*
 * Opens one descriptor with open(2), or with openat(2) relative to a parent descriptor, keeps it
 * with the path, flags and mode used, and closes it at most once. Every failure becomes an
 * errno_exc_t that carries the saved errno and those values. Close wraps its failure with a trace,
 * and the destructor turns that into a log line.
 */
#include "posix/posix_file_descriptor_holder.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <exception>

#include "exc/errno_exc.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "logging/standard_sections.h"

namespace posix {

namespace {

const char kHolderName[] = "CPosixFileDescriptorHolder";

// errno is captured on entry, before the message is formatted, so the exception reports the
// failure of open(2) itself.
[[noreturn]] void ThrowOpenFailed(const std::string& path, int flags, unsigned mode) {
  const int error = errno;
  throw errno_exc_t(exc::format_keeping_errno(
                        "Failed to open file descriptor. File: {}, Flags: {}, Mode: {}.", path, flags, mode),
                    error);
}

[[noreturn]] void ThrowOpenAtFailed(int parentFd, const std::string& path, int flags, unsigned mode) {
  const int error = errno;
  throw errno_exc_t(
      exc::format_keeping_errno(
          "Failed to openat file descriptor. Parent descriptor: {}, File: {}, Flags: {}, Mode: {}.", parentFd,
          path, flags, mode),
      error);
}

}  // namespace

// If Open throws, the constructor fails and the destructor never runs, but no descriptor exists to
// close.
CPosixFileDescriptorHolder::CPosixFileDescriptorHolder(const std::string& path, int flags, unsigned mode)
    : m_path(path), m_flags(flags), m_mode(mode), m_fd(Open(path, flags, mode)) {}

CPosixFileDescriptorHolder::CPosixFileDescriptorHolder(int parentFd, const std::string& path, int flags,
                                                       unsigned mode)
    : m_path(path), m_flags(flags), m_mode(mode), m_fd(OpenAt(parentFd, path, flags, mode)) {}

CPosixFileDescriptorHolder::~CPosixFileDescriptorHolder() {
  try {
    Close();
  } catch (const std::exception&) {
    // A destructor must not throw, so only the holder's name is logged and the detailed close
    // message is dropped.
    logging::default_section().error(exc::format_keeping_errno("Failed to destroy {}", kHolderName));
  }
}

int CPosixFileDescriptorHolder::GetFd() const { return m_fd; }

void CPosixFileDescriptorHolder::Close() {
  try {
    if (m_fd == -1) return;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
      const int error = errno;
      throw errno_exc_t(
          exc::format_keeping_errno("Failed to close file descriptor {}.File: {}, Flags: {}, Mode: {}", fd,
                                    m_path, m_flags, m_mode),
          error);
    }
  } catch (const std::exception& e) {
    // Both the close failure and any error raised while building its message arrive here, so the
    // caller sees the detailed text nested under the holder's name.
    exc::rethrow_with_trace(exc::format_keeping_errno("Failed to close {}.", kHolderName), e);
  }
}

int CPosixFileDescriptorHolder::Open(const std::string& path, int flags, unsigned mode) {
  const int fd = ::open(path.c_str(), flags, mode);
  if (fd == -1) ThrowOpenFailed(path, flags, mode);
  return fd;
}

int CPosixFileDescriptorHolder::OpenAt(int parentFd, const std::string& path, int flags, unsigned mode) {
  const int fd = ::openat(parentFd, path.c_str(), flags, mode);
  if (fd == -1) ThrowOpenAtFailed(parentFd, path, flags, mode);
  return fd;
}

}  // namespace posix
