#include "io/zip_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/log_section.h"
#include "text/format_message.h"

namespace util {

namespace {

std::string make_mode(int level) { return "wb" + std::to_string(level); }

// Ends the stream and releases the handle whatever the result; a failure throws "Error code: %1".
void close_gz(gzFile handle) {
  errno = 0;
  const int result = ::gzclose(handle);
  if (result == Z_OK) return;
  const int error = errno;
  if (result == Z_ERRNO && error != 0)
    throw posix::errno_exc_t("Error code: %1", std::to_string(result), error);
  throw exc::runtime_exc_t("Error code: %1", result);
}

}  // namespace

std::string get_gz_error_text(gzFile handle) {
  int code = Z_OK;
  const char* text = ::gzerror(handle, &code);
  if (code == Z_ERRNO) posix::ThrowErrnoExc(errno);
  return text == nullptr ? std::string() : std::string(text);
}

zip_writer_t::zip_writer_t(const std::string& path, int level) : m_path(path), m_handle(nullptr) {
  int error = 0;
  try {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0664);
    if (fd == -1) {
      error = errno;
      posix::ThrowErrnoExc(error);
    }
    m_handle = ::gzdopen(fd, make_mode(level).c_str());
    if (m_handle == nullptr) {
      error = errno;
      ::close(fd);
      posix::ThrowErrnoExc(error);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt2("Failed to open GZ archive [%1]. Errno: %2", path, std::to_string(error),
                                   e);
  }
}

zip_writer_t::zip_writer_t(int fd, const std::string& path, int level) : m_path(path), m_handle(nullptr) {
  try {
    // zlib refuses -1 without setting errno.
    if (fd < 0) errno = EBADF;
    m_handle = ::gzdopen(fd, make_mode(level).c_str());
    if (m_handle == nullptr) posix::ThrowErrnoExc(errno);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to create zip writer from file descriptor: %1", std::to_string(fd),
                                 e);
  }
}

zip_writer_t::~zip_writer_t() {
  if (m_handle == nullptr) return;
  gzFile handle = m_handle;
  m_handle = nullptr;
  try {
    close_gz(handle);
  } catch (const std::exception& e) {
    // A destructor cannot report a broken archive to its caller, only to the log; finish() is the
    // checked way to end one.
    try {
      logging::log_section_t section;
      section.error(util::format_message("Cannot close GZ archive [%1].", m_path));
      section.error(e.what());
    } catch (const std::exception&) {
    }
  }
}

void zip_writer_t::add_data(const void* data, int length) {
  if (length == 0) return;
  try {
    if (m_handle == nullptr) throw exc::runtime_exc_t("The GZ archive is already closed.");
    // zlib answers 0 for a failure and may leave Z_OK behind (a refused length, a lost stream); a zero
    // or short count is a failure whatever gzerror says.
    const int written = ::gzwrite(m_handle, data, static_cast<unsigned>(length));
    if (written != length) {
      const std::string text = get_gz_error_text(m_handle);
      throw exc::runtime_exc_t("gzwrite() has failed. Written: [%1]. Length: [%2]. Error: [%3].", written,
                               length, text);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Cannot add data to the GZ archive [%1].", m_path, e);
  }
}

void zip_writer_t::finish() {
  if (m_handle == nullptr) return;
  gzFile handle = m_handle;
  m_handle = nullptr;
  try {
    close_gz(handle);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Cannot close GZ archive [%1].", m_path, e);
  }
}

}  // namespace util
