/*
 * Copies a regular file byte for byte into a replacement file, which is committed only after it
 * has taken the source's attributes. CReadOnlyFile owns the source descriptor and closes it when
 * the copy ends, whether it succeeds or fails. Every failure is rethrown with a message naming
 * both paths.
 */
#include "conffile/conf_file_backup.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>

#include "configparserlib/replacement_file.h"
#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace wdrcommonlib {
namespace conffile {

namespace {

class CReadOnlyFile {
 public:
  explicit CReadOnlyFile(const std::string& path)
      : m_path(path), m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    // Because a failed open throws from the constructor, every object holds a valid descriptor,
    // and the destructor can close it without checking.
    if (m_fd == -1) throw posix::errno_exc_t("Failed to open [%1] for reading.", path, errno);
  }
  ~CReadOnlyFile() { ::close(m_fd); }
  CReadOnlyFile(const CReadOnlyFile&) = delete;
  CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

  struct stat Status() const {
    struct stat status;
    if (::fstat(m_fd, &status) != 0)
      throw posix::errno_exc_t("Failed to read the status of [%1].", m_path, errno);
    return status;
  }

  // 0 at the end of the file.
  std::size_t Read(char* buffer, std::size_t size) {
    for (;;) {
      const ssize_t count = ::read(m_fd, buffer, size);
      if (count >= 0) return static_cast<std::size_t>(count);
      // A read interrupted by a signal is retried; any other failure throws.
      if (errno != EINTR) throw posix::errno_exc_t("Failed to read [%1].", m_path, errno);
    }
  }

 private:
  std::string m_path;
  int m_fd;
};

}  // namespace

void WriteBackupCopy(const std::string& source, const std::string& target) {
  try {
    CReadOnlyFile input(source);
    const struct stat status = input.Status();
    // The type is checked through the opened descriptor, so the file tested is the very file that
    // is then read.
    if (!S_ISREG(status.st_mode)) throw exc::runtime_exc_t("[%1] is not a regular file.", source);
    configparserlib::CReplacementFile output(target);
    char buffer[8192];
    for (std::size_t count; (count = input.Read(buffer, sizeof buffer)) > 0;) output.Write(buffer, count);
    // Set last, so the copy is 0600 while its bytes are written.
    output.TakeAttributes(status);
    output.Commit();
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt2("Failed to copy [%1] to [%2].", source, target, e);
  }
}

}  // namespace conffile
}  // namespace wdrcommonlib
