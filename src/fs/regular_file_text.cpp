#include "fs/regular_file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "text/number_text.h"

namespace util {

namespace {

constexpr size_t kReadBlockSize = 64 * 1024;

class descriptor_t {
 public:
  explicit descriptor_t(int fd) : m_fd(fd) {}
  ~descriptor_t() { ::close(m_fd); }
  descriptor_t(const descriptor_t&) = delete;
  descriptor_t& operator=(const descriptor_t&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

[[noreturn]] void throw_too_large(const std::string& path, uint64_t max_size) {
  throw exc::runtime_exc_t("File [%1] is larger than %2 bytes.", path, util::to_string(max_size));
}

}  // namespace

bool fs_read_regular_file(const std::string& path, uint64_t max_size, std::string& text,
                          const std::string& open_failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1) {
    const int error = errno;
    if (error == ENOENT) return false;
    throw posix::errno_exc_t(open_failure, path, error);
  }
  const descriptor_t file(fd);
  struct stat info;
  if (::fstat(file.get(), &info) == -1) throw posix::errno_exc_t("Cannot read file [%1].", path, errno);
  if (!S_ISREG(info.st_mode)) throw exc::runtime_exc_t("File [%1] is not a regular file.", path);
  if (static_cast<uint64_t>(info.st_size) > max_size) throw_too_large(path, max_size);

  std::string content;
  content.reserve(static_cast<size_t>(info.st_size));
  std::vector<char> block(kReadBlockSize);
  for (;;) {
    const ssize_t count = ::read(file.get(), block.data(), block.size());
    if (count == -1) {
      if (errno == EINTR) continue;
      throw posix::errno_exc_t("Cannot read file [%1].", path, errno);
    }
    if (count == 0) break;
    if (content.size() + static_cast<uint64_t>(count) > max_size) throw_too_large(path, max_size);
    content.append(block.data(), static_cast<size_t>(count));
  }
  text.swap(content);
  return true;
}

}  // namespace util
