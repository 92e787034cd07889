#pragma once

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "text/date_time.h"

// Files and directories as offered for shell completion: an item names a path and says whether it is
// a file or a directory; listings are sorted by path as a byte string.
class CFsItemInfo {
 public:
  enum : int32_t { kFile = 1, kDirectory = 2 };

  // Selects the constructor that asks the file system for the kind.
  struct check_kind_t {};
  static constexpr check_kind_t check_kind{};

  CFsItemInfo(const std::string& path, int32_t kind);
  // A file, unchecked.
  explicit CFsItemInfo(const std::string& path);
  explicit CFsItemInfo(const boost::filesystem::path& path);
  // The kind from the status (links followed). A missing path, or one that is neither a regular file
  // nor a directory, throws with "Unable to create CFsItemInfo with path [..].".
  CFsItemInfo(const std::string& path, check_kind_t);
  // `path` made absolute against `base`; a directory only when lstat says so, so a link to a
  // directory is a file.
  CFsItemInfo(const std::string& path, const std::string& base);

  static CFsItemInfo GetCurrentDirectory();

  const std::string& GetPath() const { return m_path; }
  std::string GetName() const;
  std::string GetStem() const;
  // With its leading '.'.
  std::string GetExtension() const;
  // Whole seconds, not flagged UTC.
  CDateTime GetLastWriteTime() const;
  bool IsNewerThan(const CFsItemInfo& other) const;
  int32_t GetKind() const { return m_kind; }
  bool IsFile() const { return (m_kind & kFile) != 0; }
  bool IsDirectory() const { return (m_kind & kDirectory) != 0; }
  bool HasParent() const;
  // `other`'s parent path equals this path, element by element.
  bool IsParentOf(const CFsItemInfo& other) const;

  bool operator<(const CFsItemInfo& other) const { return m_path < other.m_path; }
  bool operator==(const CFsItemInfo& other) const { return m_path == other.m_path; }

 protected:
  std::string m_path;
  int32_t m_kind;
};

// One line of a directory listing: a directory and its display name, ".." for the parent entry.
class CFsDirectoryEntry : public CFsItemInfo {
 public:
  explicit CFsDirectoryEntry(const std::string& path);
  explicit CFsDirectoryEntry(const boost::filesystem::path& path);
  CFsDirectoryEntry(const std::string& path, const std::string& name);

  std::string GetName() const { return m_name; }
  bool IsParentEntry() const { return m_name == ".."; }
  // Throws "[<path>] don't have parent." for an item without a parent path.
  static CFsDirectoryEntry GetParent(const CFsItemInfo& item);

 private:
  std::string m_name;
};

// Entries whose status (links followed) cannot be read are skipped: silently when they vanished,
// with a warning otherwise; access refused throws "Unable to enumerate: <dir>. <reason>." unless
// tolerated. A directory that cannot be opened lists as empty here.
std::vector<CFsDirectoryEntry> ListSubdirectories(const CFsItemInfo& dir, bool tolerateAccessDenied,
                                                  bool realDirectoriesOnly, bool addParentEntry);
// Everything that is not a directory; with an extension (".log") only entries whose extension equals
// it ignoring case. A directory that cannot be opened throws "Could not create directory iterator
// <dir>. Error: <reason>", or lists as empty when access denial is tolerated.
std::vector<CFsItemInfo> ListFiles(const CFsItemInfo& dir, const std::string& extension,
                                   bool tolerateAccessDenied);
std::vector<CFsItemInfo> ListFiles(const CFsItemInfo& dir, bool tolerateAccessDenied);
