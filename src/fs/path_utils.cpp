#include "fs/path_utils.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <sstream>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/files_access_check.h"
#include "logging/standard_sections.h"
#include "posix/errno_exc.h"

namespace {

const char kClassName[] = "CPathUtils";
const mode_t kDefaultDirectoryMode = 0755;
const mode_t kSpecialModeBits = 04000 | 02000 | 01000;

std::string octal_text(mode_t mode) {
  std::ostringstream out;
  out << std::oct << mode;
  return out.str();
}

// lstat-based: a dangling symbolic link exists.
bool path_exists(const std::string& path) {
  try {
    if (path.empty()) throw exc::runtime_exc_t("Path is not set.");
    util::fs_check_files_access(util::str_t(path));
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) return true;
    const int error = errno;
    if (error == ENOENT) return false;
    posix::ThrowErrnoExc(error);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to check whether [%2] exists.", kClassName, path, e);
  }
}

void change_mode(const std::string& path, mode_t mode) {
  try {
    if (path.empty()) throw exc::runtime_exc_t("Path is not set.");
    if (::chmod(path.c_str(), mode) == -1) posix::ThrowErrnoExc(errno);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to do chmod [%2] for file [%3].", kClassName, octal_text(mode),
                                 path, e);
  }
}

void create_directory(const std::string& path, bool parents, mode_t mode, std::vector<std::string>& created) {
  try {
    if ((mode & S_IWOTH) != 0) {
      logging::default_section().message("Create directory with permission allow to write for other.");
    }
    if (path.empty()) throw exc::runtime_exc_t("Path is not set.");
    if (path_exists(path)) return;
    if (parents) {
      const std::string parent = CPathUtils::GetParentPath(path, false);
      if (!parent.empty()) create_directory(parent, true, mode, created);
      create_directory(path, false, mode, created);
      return;
    }
    if (::mkdir(path.c_str(), mode) == 0) {
      created.push_back(path);
    } else {
      const int error = errno;
      if (error != EEXIST) throw posix::errno_exc_t("Unable to create directory [%1].", path, error);
    }
    try {
      change_mode(path, mode);
    } catch (const std::exception& e) {
      // Some file systems refuse the set-id and sticky bits; the directory then gets the rest.
      if ((mode & kSpecialModeBits) == 0) throw;
      logging::default_section().warning(e.what());
      change_mode(path, mode & ~kSpecialModeBits);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt4("%1: Failed to create directory (path = [%2], parents = [%3], mode = [%4]).",
                                 kClassName, path, parents ? "true" : "false", octal_text(mode), e);
  }
}

}  // namespace

std::string CPathUtils::GetParentPath(const std::string& path, bool emptyIfNone) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return emptyIfNone ? std::string() : std::string(".");
  if (slash == 0) return emptyIfNone ? std::string() : std::string("/");
  return path.substr(0, slash);
}

void CPathUtils::CreateDirectory(const std::string& path, bool parents, mode_t mode) {
  std::vector<std::string> created;
  create_directory(path, parents, mode, created);
}

void CPathUtils::CreateDirectory(const std::string& path, bool parents, std::vector<std::string>& created) {
  create_directory(path, parents, kDefaultDirectoryMode, created);
}

void CPathUtils::CreateDirectory(const std::string& path, bool parents) {
  CreateDirectory(path, parents, kDefaultDirectoryMode);
}

void CPathUtils::CreateDirectory(const std::string& path) {
  CreateDirectory(path, false, kDefaultDirectoryMode);
}
