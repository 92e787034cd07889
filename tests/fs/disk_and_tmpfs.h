#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>

#include <string>

// A fresh folder in the build tree, on its disk, and one in /dev/shm, a tmpfs, both removed with
// everything in them at the end of the scope: a copy between them crosses file systems whatever
// TMPDIR is.
class disk_and_tmpfs_t {
 public:
  disk_and_tmpfs_t()
      : m_disk(make(OSKEL_TEST_BINARY_DIR "/copy-XXXXXX")), m_tmpfs(make("/dev/shm/oskel-copy-XXXXXX")) {}
  ~disk_and_tmpfs_t() {
    boost::system::error_code ignored;
    if (!m_disk.empty()) boost::filesystem::remove_all(m_disk, ignored);
    if (!m_tmpfs.empty()) boost::filesystem::remove_all(m_tmpfs, ignored);
  }
  disk_and_tmpfs_t(const disk_and_tmpfs_t&) = delete;
  disk_and_tmpfs_t& operator=(const disk_and_tmpfs_t&) = delete;

  const std::string& disk() const { return m_disk; }
  const std::string& tmpfs() const { return m_tmpfs; }

  // Why the two folders do not lie on two file systems; "" when they do.
  std::string why_not_apart() const {
    if (m_tmpfs.empty()) return "no folder can be made in /dev/shm";
    if (m_disk.empty()) return "no folder can be made in the build tree";
    struct stat disk {
    }, tmpfs{};
    if (::stat(m_disk.c_str(), &disk) != 0 || ::stat(m_tmpfs.c_str(), &tmpfs) != 0) return "stat failed";
    if (disk.st_dev == tmpfs.st_dev) return "the build tree lies on the file system of /dev/shm";
    return "";
  }

 private:
  static std::string make(std::string pattern) { return ::mkdtemp(&pattern[0]) ? pattern : std::string(); }

  std::string m_disk;
  std::string m_tmpfs;
};
