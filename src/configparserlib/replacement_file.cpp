/*
 * Writes a replacement for a file through a temporary sibling. The constructor creates the
 * temporary, TakeAttributesOfTarget or TakeAttributes copy an owner and mode onto it, Write fills
 * it, and Commit syncs it and renames it over the target. Until the rename succeeds, the
 * destructor closes and unlinks the temporary, so a failed or abandoned replacement leaves the old
 * target in place. The descriptor, the temporary path and the renamed flag are the state these
 * steps share.
 */
#include "configparserlib/replacement_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "exc/errno_exc.h"

namespace configparserlib {

CReplacementFile::CReplacementFile(const std::string& target) : m_target(target) {
  const std::string::size_type slash = target.rfind('/');
  // For "/etc/app.ini" the directory is "/etc" and the pattern "/etc/.app.ini.XXXXXX". For
  // "app.ini" they are "." and ".app.ini.XXXXXX". For "/x" they are "/" and "/.x.XXXXXX".
  m_directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string pattern = prefix + "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  // mkostemp creates with O_EXCL and mode 0600, so it never opens through a link.
  m_fd = ::mkostemp(&pattern[0], O_CLOEXEC);
  if (m_fd == -1) {
    throw posix::errno_exc_t("Failed to create a temporary file beside [%1].", target, errno);
  }
  m_path = pattern;
}

CReplacementFile::~CReplacementFile() {
  if (m_fd != -1) ::close(m_fd);
  if (!m_renamed) ::unlink(m_path.c_str());
}

void CReplacementFile::TakeAttributesOfTarget() {
  struct stat existing;
  // lstat does not follow a link, so a link at the target counts as not regular and the temporary
  // gets 0600 rather than the attributes of whatever the link points to.
  if (::lstat(m_target.c_str(), &existing) != 0) {
    if (errno != ENOENT) throw posix::errno_exc_t("Failed to read the status of [%1].", m_target, errno);
    Chmod(0600);
    return;
  }
  if (!S_ISREG(existing.st_mode)) {
    Chmod(0600);
    return;
  }
  TakeAttributes(existing);
}

void CReplacementFile::TakeAttributes(const struct stat& source) {
  struct stat own;
  if (::fstat(m_fd, &own) != 0) {
    throw posix::errno_exc_t("Failed to read the status of the temporary file [%1].", m_path, errno);
  }
  if (own.st_uid != source.st_uid || own.st_gid != source.st_gid) {
    if (::fchown(m_fd, source.st_uid, source.st_gid) != 0) {
      throw posix::errno_exc_t("Failed to give the temporary file [%1] the owner of [%2].", m_path, m_target,
                               errno);
    }
  }
  // After fchown, which may clear set-id bits.
  Chmod(source.st_mode & 07777);
}

void CReplacementFile::Write(const char* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t count = ::write(m_fd, data + written, size - written);
    if (count < 0) {
      // A write interrupted by a signal is retried, and a short write continues from where it
      // stopped.
      if (errno == EINTR) continue;
      throw posix::errno_exc_t("Failed to write the temporary file [%1].", m_path, errno);
    }
    written += static_cast<std::size_t>(count);
  }
}

void CReplacementFile::Commit() {
  if (::fsync(m_fd) != 0) throw posix::errno_exc_t("Failed to flush the temporary file [%1].", m_path, errno);
  const int fd = m_fd;
  // Cleared before close so the destructor never closes the descriptor a second time, even when
  // close fails; if the rename below fails, the temporary is still there for the destructor to
  // unlink.
  m_fd = -1;
  if (::close(fd) != 0) throw posix::errno_exc_t("Failed to close the temporary file [%1].", m_path, errno);
  if (::rename(m_path.c_str(), m_target.c_str()) != 0) {
    throw posix::errno_exc_t("Failed to rename [%1] to [%2].", m_path, m_target, errno);
  }
  m_renamed = true;
  const int directory = ::open(m_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory == -1) throw posix::errno_exc_t("Failed to open the directory [%1].", m_directory, errno);
  const int synced = ::fsync(directory);
  // Saved before close, because close may overwrite errno.
  const int error = errno;
  ::close(directory);
  if (synced != 0) throw posix::errno_exc_t("Failed to flush the directory [%1].", m_directory, error);
}

void CReplacementFile::Chmod(mode_t mode) {
  if (::fchmod(m_fd, mode) != 0) {
    throw posix::errno_exc_t("Failed to set the mode of the temporary file [%1].", m_path, errno);
  }
}

}  // namespace configparserlib
