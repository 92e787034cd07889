#pragma once

// File-mode helpers shared by the tests that check the modes files and folders are created with.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// The permission bits of `path` itself (links are not followed); all bits set when it is missing.
inline mode_t mode_of(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return static_cast<mode_t>(-1);
  return info.st_mode & 07777;
}

// Runs the rest of a scope under a creation mask and puts the old one back.
class scoped_umask_t {
 public:
  explicit scoped_umask_t(mode_t mask) : m_previous(::umask(mask)) {}
  ~scoped_umask_t() { ::umask(m_previous); }
  scoped_umask_t(const scoped_umask_t&) = delete;
  scoped_umask_t& operator=(const scoped_umask_t&) = delete;

 private:
  mode_t m_previous;
};
