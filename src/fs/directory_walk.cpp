/*
 * Implements the completion items and the two directory listings. An item holds a path and a kind
 * bit; its name parts and parent tests come from boost::filesystem path text. The kind comes from
 * a status call, from CPathUtils::IsDirectory, or from the caller. Both listings hold an
 * impersonation session for the whole walk and iterate with error codes rather than exceptions.
 * Each entry passes through examine_entry, which reads its status or skips it, and the result is
 * sorted by path.
 */
#include "fs/directory_walk.h"

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <exception>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/fs_operations.h"
#include "fs/path_utils.h"
#include "logging/standard_sections.h"
#include "text/format_message.h"
#include "text/string_helpers.h"

namespace fs = boost::filesystem;

namespace {

int32_t lstat_kind(const std::string& path) {
  // Any path that IsDirectory rejects, a missing one included, is taken as a file.
  return CPathUtils::IsDirectory(path) ? CFsItemInfo::kDirectory : CFsItemInfo::kFile;
}

// The status of one listed entry, or false when the entry is to be skipped.
bool examine_entry(const std::string& dir, const std::string& entry, bool tolerateAccessDenied,
                   fs::file_status& status) {
  boost::system::error_code ec;
  status = fs::status(entry, ec);
  if (!ec) return true;
  // An entry that vanished after it was listed is skipped without a warning.
  if (ec.value() == ENOENT) return false;
  // When access denial is tolerated, a refused entry falls through to the warning below and is
  // skipped.
  if (ec.value() == EACCES && !tolerateAccessDenied) {
    throw exc::runtime_exc_t("Unable to enumerate: %1. %2.", dir, ec.message());
  }
  logging::default_section().warning_with_exception_fmt1("Unable to stat path: %1.", entry,
                                                         exc::runtime_exc_t(ec.message()));
  return false;
}

// `warning` is a format with %1 for the directory and %2 for the reason. It is logged first; the
// exception then carries the error code's value.
[[noreturn]] void throw_iteration_failure(const std::string& dir, const boost::system::error_code& ec,
                                          const char* warning) {
  logging::default_section().warning(util::format_message(warning, dir, ec.message()));
  throw posix::errno_exc_t("Unable to iterate over %1. %2.", dir, ec.message(), ec.value());
}

}  // namespace

// Out-of-class definition of the tag constant, which is needed when it is odr-used before C++17.
constexpr CFsItemInfo::check_kind_t CFsItemInfo::check_kind;

CFsItemInfo::CFsItemInfo(const std::string& path, int32_t kind) : m_path(path), m_kind(kind) {}

CFsItemInfo::CFsItemInfo(const std::string& path) : m_path(path), m_kind(kFile) {}

CFsItemInfo::CFsItemInfo(const boost::filesystem::path& path) : m_path(path.string()), m_kind(kFile) {}

// The kind starts as kFile and only a directory status changes it. The session lives inside the
// try block, so it is closed before any failure is rethrown.
CFsItemInfo::CFsItemInfo(const std::string& path, check_kind_t) : m_path(path), m_kind(kFile) {
  try {
    const util::impersonation_session_ptr_t session = util::fs_open_impersonation_session();
    boost::system::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec) throw exc::runtime_exc_t(ec.message());
    if (fs::is_directory(status)) {
      m_kind = kDirectory;
    } else if (!fs::is_regular_file(status)) {
      throw exc::runtime_exc_t("FS item with path [%1] is not regular file or directory.", path);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Unable to create CFsItemInfo with path [%1].", path, e);
  }
}

// m_path is declared before m_kind, so lstat_kind receives the absolute path that has already been
// built.
CFsItemInfo::CFsItemInfo(const std::string& path, const std::string& base)
    : m_path(fs::absolute(path, base).string()), m_kind(lstat_kind(m_path)) {}

CFsItemInfo CFsItemInfo::GetCurrentDirectory() {
  const std::string path = fs::current_path().string();
  return CFsItemInfo(path, lstat_kind(path));
}

std::string CFsItemInfo::GetName() const { return fs::path(m_path).filename().string(); }

std::string CFsItemInfo::GetStem() const { return fs::path(m_path).stem().string(); }

std::string CFsItemInfo::GetExtension() const { return fs::path(m_path).extension().string(); }

CDateTime CFsItemInfo::GetLastWriteTime() const { return CDateTime(fs::last_write_time(m_path), false); }

bool CFsItemInfo::IsNewerThan(const CFsItemInfo& other) const {
  return GetLastWriteTime() > other.GetLastWriteTime();
}

// A bare name such as "a.txt" has an empty parent path and so has no parent.
bool CFsItemInfo::HasParent() const { return !fs::path(m_path).parent_path().empty(); }

bool CFsItemInfo::IsParentOf(const CFsItemInfo& other) const {
  return other.HasParent() && fs::path(other.m_path).parent_path() == fs::path(m_path);
}

CFsDirectoryEntry::CFsDirectoryEntry(const std::string& path)
    : CFsItemInfo(path, kDirectory), m_name(CFsItemInfo::GetName()) {}

CFsDirectoryEntry::CFsDirectoryEntry(const boost::filesystem::path& path)
    : CFsDirectoryEntry(path.string()) {}

CFsDirectoryEntry::CFsDirectoryEntry(const std::string& path, const std::string& name)
    : CFsItemInfo(path, kDirectory), m_name(name) {}

CFsDirectoryEntry CFsDirectoryEntry::GetParent(const CFsItemInfo& item) {
  if (!item.HasParent()) throw exc::runtime_exc_t("[%1] don't have parent.", item.GetPath());
  return CFsDirectoryEntry(fs::path(item.GetPath()).parent_path());
}

std::vector<CFsDirectoryEntry> ListSubdirectories(const CFsItemInfo& dir, bool tolerateAccessDenied,
                                                  bool realDirectoriesOnly, bool addParentEntry) {
  const util::impersonation_session_ptr_t session = util::fs_open_impersonation_session();
  const std::string& path = dir.GetPath();
  std::vector<CFsDirectoryEntry> list;
  const fs::path parent = fs::path(path).parent_path();
  // The parent entry comes from the path text, not from the file system, so it is added even when
  // the directory cannot be opened. When "/a/b" is listed, ".." has the path "/a" and sorts first,
  // because a prefix sorts before the longer paths "/a/b/..." that begin with it.
  if (addParentEntry && !parent.empty()) list.push_back(CFsDirectoryEntry(parent.string(), ".."));
  boost::system::error_code ec;
  // A directory that cannot be opened leaves the iterator at its end: nothing more to list.
  fs::directory_iterator it(path, ec);
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw_iteration_failure(path, ec, "Unable to iterate over directory: %1. Error: %2.");
    const std::string entry = it->path().string();
    fs::file_status status;
    if (!examine_entry(path, entry, tolerateAccessDenied, status)) continue;
    // With realDirectoriesOnly, a link to a directory passes fs::is_directory, since the status
    // follows links, but fails CPathUtils::IsDirectory, which lstat_kind relies on for not
    // following them.
    if (fs::is_directory(status) && (!realDirectoriesOnly || CPathUtils::IsDirectory(entry))) {
      list.push_back(CFsDirectoryEntry(entry));
    }
  }
  std::sort(list.begin(), list.end());
  return list;
}

std::vector<CFsItemInfo> ListFiles(const CFsItemInfo& dir, const std::string& extension,
                                   bool tolerateAccessDenied) {
  const util::impersonation_session_ptr_t session = util::fs_open_impersonation_session();
  const std::string& path = dir.GetPath();
  // The extension is lowered once here, and each entry's extension is lowered the same way, so
  // ".LOG" matches ".log".
  const std::string wanted = util::to_lower(extension);
  std::vector<CFsItemInfo> list;
  boost::system::error_code ec;
  fs::directory_iterator it;
  // The catch also takes whatever the iterator constructor itself throws. When access denial is
  // tolerated, any open failure lists as empty, not just EACCES.
  try {
    it = fs::directory_iterator(path, ec);
    if (ec)
      throw posix::errno_exc_t("Could not create directory iterator %1. Error: %2", path, ec.message(),
                               ec.value());
  } catch (const std::exception&) {
    if (tolerateAccessDenied) return list;
    throw;
  }
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    // Only EBADF from a failed increment throws here, with a warning that mentions server
    // shutdown.
    if (ec.value() == EBADF) {
      throw_iteration_failure(
          path, ec,
          "Unable to iterate over directory: %1. Error: %2. Expect this if the server is in "
          "shutdown.");
    }
    const std::string entry = it->path().string();
    fs::file_status status;
    if (!examine_entry(path, entry, tolerateAccessDenied, status)) continue;
    // Links to directories are dropped as well, since the status follows links. Sockets, fifos and
    // devices are kept.
    if (fs::is_directory(status)) continue;
    // extension() keeps the dot and only the last extension: "a.tar.gz" gives ".gz", so the filter
    // ".tar.gz" never matches.
    if (!wanted.empty() && util::to_lower(it->path().extension().string()) != wanted) continue;
    // The entry is recorded as kFile without a further check, whatever it is.
    list.push_back(CFsItemInfo(entry, CFsItemInfo::kFile));
  }
  std::sort(list.begin(), list.end());
  return list;
}

std::vector<CFsItemInfo> ListFiles(const CFsItemInfo& dir, bool tolerateAccessDenied) {
  return ListFiles(dir, std::string(), tolerateAccessDenied);
}
