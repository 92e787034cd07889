#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace configparserlib {

// A new file written beside a target path and renamed over it by Commit, so that the path names either
// the old file or the whole new one, and a symbolic link planted at the path is replaced, never written
// through. The file is made exclusively (no link is followed) with mode 0600 and stays so until its
// attributes are set; it is removed again unless committed.
class CReplacementFile {
 public:
  // Creates ".<name>.XXXXXX" in the target's directory.
  explicit CReplacementFile(const std::string& target);
  ~CReplacementFile();
  CReplacementFile(const CReplacementFile&) = delete;
  CReplacementFile& operator=(const CReplacementFile&) = delete;

  // The owner, group and mode of the regular file at the target, so that a replaced file keeps them;
  // 0600 when there is none (a symbolic link or anything else at the target included).
  void TakeAttributesOfTarget();
  // The owner, group and mode of `source` (a status from stat or fstat).
  void TakeAttributes(const struct stat& source);

  void Write(const char* data, std::size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }

  // Flushes and closes the file, renames it over the target and flushes the directory, so that the new
  // name is on disk as well.
  void Commit();

 private:
  void Chmod(mode_t mode);

  std::string m_target;
  std::string m_directory;
  std::string m_path;
  int m_fd = -1;
  bool m_renamed = false;
};

}  // namespace configparserlib
