/*
 * Wraps a popen pipe as an io_dev_t that either only reads or only writes. Each transfer checks
 * the mode and the closed state first. close() releases the handle exactly once and returns the
 * command's status; the destructor covers a stream that was never closed.
 */
#include "io/process_stream.h"

#include "exc/runtime_exc.h"

namespace io {

boost::shared_ptr<process_stream> process_stream::open_for_read(const std::string& command) {
  // If popen fails, an exception carrying the command text is thrown, so no object exists without
  // a handle.
  FILE* stream = ::popen(command.c_str(), "r");
  if (stream == nullptr) {
    throw exc::runtime_exc_t("process_stream::open_for_read(): Failed to open process stream for read, [%1]",
                             command);
  }
  return boost::shared_ptr<process_stream>(new process_stream(stream, true));
}

boost::shared_ptr<process_stream> process_stream::open_for_write(const std::string& command) {
  FILE* stream = ::popen(command.c_str(), "w");
  if (stream == nullptr) {
    throw exc::runtime_exc_t("process_stream::open_for_write(): Failed to open process stream for write.");
  }
  return boost::shared_ptr<process_stream>(new process_stream(stream, false));
}

process_stream::process_stream(FILE* stream, bool read_mode)
    : m_read_mode(read_mode), m_stream(stream), m_closed(false) {}

process_stream::~process_stream() {
  // A stream that was never closed is closed here. The status is dropped, because a destructor
  // cannot return it.
  if (!m_closed && m_stream != nullptr) ::pclose(m_stream);
}

size_t process_stream::read(void* buffer, size_t length) {
  if (!m_read_mode) {
    throw exc::runtime_exc_t(
        "process_stream::read(): Failed to read from process stream: Stream opened for write");
  }
  if (m_closed || m_stream == nullptr) {
    throw exc::runtime_exc_t(
        "process_stream::read(): Failed to read from process stream: Stream is already closed");
  }
  // fread may return fewer bytes at the command's end of output or on an error. Both count as
  // failure, and no partial count is reported.
  if (::fread(buffer, 1, length, m_stream) != length) {
    throw exc::runtime_exc_t("process_stream::read(): Failed to read from stream");
  }
  return length;
}

size_t process_stream::write(const void* data, size_t length) {
  if (m_read_mode) {
    throw exc::runtime_exc_t(
        "process_stream::write(): Failed to write into process stream: Stream opened for read");
  }
  if (m_closed || m_stream == nullptr) {
    throw exc::runtime_exc_t(
        "process_stream::write(): Failed to write into process stream: Stream is already closed");
  }
  if (::fwrite(data, 1, length, m_stream) != length) {
    throw exc::runtime_exc_t("process_stream::write(): Failed to write into stream");
  }
  return length;
}

bool process_stream::readLine(std::string& line) {
  if (!m_read_mode) {
    throw exc::runtime_exc_t(
        "process_stream::readLine(): Failed to read from process stream: Stream opened for write");
  }
  // The pipe handle is gone after close(); refuse as read() does rather than touch it.
  if (m_closed || m_stream == nullptr) {
    throw exc::runtime_exc_t(
        "process_stream::readLine(): Failed to read from process stream: Stream is already closed");
  }
  std::string collected;
  char piece[64];
  // Each fgets call reads at most 63 characters plus the terminating NUL. A longer line arrives in
  // several pieces, which are joined until one piece ends in a line break.
  while (::fgets(piece, sizeof(piece), m_stream) != nullptr) {
    std::string text(piece);
    // For example, with "abc\r\n", end is 2 and kept is 3, which is less than 5. The line "abc" is
    // returned and the break characters are dropped.
    const size_t end = text.find_last_not_of("\r\n");
    const size_t kept = end == std::string::npos ? 0 : end + 1;
    if (kept < text.size()) {
      collected.append(text, 0, kept);
      line = collected;
      return true;
    }
    collected += text;
  }
  // At end of output, text without a final line break is still returned as a line.
  line = collected;
  return !collected.empty();
}

void process_stream::flush() {
  // In read mode, or after close, flush does nothing.
  if (!m_read_mode && !m_closed && m_stream != nullptr) ::fflush(m_stream);
}

int process_stream::close() {
  // A second close() throws rather than closing the pipe twice.
  if (m_closed) throw exc::runtime_exc_t("process_stream is already closed");
  m_closed = true;
  if (m_stream == nullptr) return 0;
  FILE* stream = m_stream;
  // The handle is cleared before pclose, so later calls and the destructor see the stream as
  // closed.
  m_stream = nullptr;
  return ::pclose(stream);
}

}  // namespace io
