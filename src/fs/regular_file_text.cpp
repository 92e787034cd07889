/*
 * Reads a file's whole text with guards on what the path holds. The constructor opens without
 * blocking and treats ENOENT as not found. read checks, on the open descriptor, that it is a
 * regular file within the size limit, and it enforces that limit again while reading.
 * fs_read_regular_file chains both steps.
 */
#include "fs/regular_file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "text/number_text.h"

namespace util {

namespace {

constexpr size_t kReadBlockSize = 64 * 1024;

[[noreturn]] void throw_too_large(const std::string& path, uint64_t max_size) {
  throw exc::runtime_exc_t("File [%1] is larger than %2 bytes.", path, util::to_string(max_size));
}

}  // namespace

regular_file_text_t::regular_file_text_t(const std::string& path, const std::string& open_failure)
    : m_path(path), m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
  // On success errno is stale, which is why the check also requires m_fd == -1.
  const int error = errno;
  if (m_fd == -1 && error != ENOENT) throw posix::errno_exc_t(open_failure, path, error);
}

regular_file_text_t::~regular_file_text_t() {
  if (m_fd != -1) ::close(m_fd);
}

bool regular_file_text_t::found() const { return m_fd != -1; }

std::string regular_file_text_t::read(uint64_t max_size) const {
  struct stat info;
  if (::fstat(m_fd, &info) == -1) throw posix::errno_exc_t("Cannot read file [%1].", m_path, errno);
  if (!S_ISREG(info.st_mode)) throw exc::runtime_exc_t("File [%1] is not a regular file.", m_path);
  if (static_cast<uint64_t>(info.st_size) > max_size) throw_too_large(m_path, max_size);

  // Read in place: a file that keeps its size is copied nowhere else. One byte more than its size
  // lets the read that finds the end also find that the file grew.
  std::string content(static_cast<size_t>(info.st_size) + 1, '\0');
  size_t size = 0;
  for (;;) {
    if (size == content.size()) {
      // A full buffer past max_size means the file grew beyond the limit, so this throws before
      // another 64 KiB block is added.
      if (size > max_size) throw_too_large(m_path, max_size);
      content.resize(size + kReadBlockSize);
    }
    const ssize_t count = ::read(m_fd, &content[size], content.size() - size);
    if (count == -1) {
      // An interrupted read is simply retried.
      if (errno == EINTR) continue;
      throw posix::errno_exc_t("Cannot read file [%1].", m_path, errno);
    }
    if (count == 0) break;
    size += static_cast<size_t>(count);
  }
  // Catches growth inside the added block: with limit 100 and a stat size of 90, the 91-byte
  // buffer fills, 91 <= 100 grows it, and reaching 150 bytes throws here.
  if (size > max_size) throw_too_large(m_path, max_size);
  content.resize(size);
  return content;
}

bool fs_read_regular_file(const std::string& path, uint64_t max_size, std::string& text,
                          const std::string& open_failure) {
  const regular_file_text_t file(path, open_failure);
  if (!file.found()) return false;
  text = file.read(max_size);
  return true;
}

}  // namespace util
