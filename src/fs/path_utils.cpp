/*
 * CPathUtils wraps POSIX calls and Boost.Filesystem. Most of its methods check their arguments, do
 * the work and pass any failure to an exc rethrow helper along with the class name and arguments.
 * Path text handling (Append, Combine, GetParentPath, GetFileName) looks only at '/'. Type queries
 * go through FileInfo and existence through lstat. GetType, Exists and Chmod are the building
 * blocks that directory creation, copying and link handling call in turn. CopyDirectory and
 * ListFiles share a breadth-first walk: a deque of directories, read_directory to visit entries,
 * and guarded_directory_step so a failing directory is logged and skipped while the walk goes on.
 */
#include "fs/path_utils.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <sstream>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/files_access_check.h"
#include "fs/fs_objects.h"
#include "fs/fs_operations.h"
#include "logging/standard_sections.h"
#include "posix/group_info.h"
#include "posix/posix_file.h"
#include "posix/user_info.h"
#include "text/split_join.h"
#include "text/string_helpers.h"

namespace fs = boost::filesystem;

namespace {

const char kClassName[] = "CPathUtils";
// Used whenever a CreateDirectory overload, CopyFile or CopyDirectory creates a directory without
// a mode of its own.
const mode_t kDefaultDirectoryMode = 0755;
// The set-user-id, set-group-id and sticky bits; create_directory retries chmod without them.
const mode_t kSpecialModeBits = 04000 | 02000 | 01000;

std::string octal_text(mode_t mode) {
  std::ostringstream out;
  // Writes the mode as octal digits without a leading 0, e.g. 0755 becomes "755", for messages.
  out << std::oct << mode;
  return out.str();
}

std::string bool_text(bool value) { return value ? "true" : "false"; }

void require_path(const std::string& path) {
  if (path.empty()) throw exc::runtime_exc_t("Path is not set.");
}

template <class String>
void append_path(String& path, const String& second) {
  // An empty first part takes the second as written, leading "./" or "/" included.
  if (path.empty()) {
    path = second;
    return;
  }
  typename String::size_type skip = 0;
  // Only one leading "./" or "/" is dropped from the second part: "dir" with "./x" or "/x" gives
  // "dir/x", but "//x" gives "dir//x".
  if (second.size() >= 2 && second[0] == '.' && second[1] == '/') {
    skip = 2;
  } else if (!second.empty() && second[0] == '/') {
    skip = 1;
  }
  // A second part that is empty or only "./" or "/" leaves the path unchanged, not even adding a
  // separator.
  if (skip >= second.size()) return;
  if (path[path.size() - 1] != '/') path += '/';
  path.append(second, skip, String::npos);
}

template <class String>
void append_separator(String& path) {
  if (path.empty() || path[path.size() - 1] != '/') path += '/';
}

// Reads one directory, handing each entry's path to `visit`. An advance that fails for a vanished
// entry or a refused read ends this directory with a warning; opening failures propagate.
void read_directory(const std::string& directory, const std::function<void(const std::string&)>& visit) {
  fs::directory_iterator it(directory);
  const fs::directory_iterator end;
  while (it != end) {
    // The entry is handed over before advancing, so an exception from `visit` leaves the loop at
    // once and reaches the caller; only the increment is guarded.
    visit(it->path().string());
    try {
      ++it;
    } catch (const fs::filesystem_error& e) {
      const int value = e.code().value();
      if (value != EACCES && value != ENOENT) throw;
      logging::default_section().warning(e.what());
      return;
    }
  }
}

// One queued directory of a walk: a failure abandons the rest of it with a warning.
void guarded_directory_step(const std::string& directory, const std::function<void()>& step) {
  try {
    // Catching here lets the caller's queue loop move on to the next directory, so a walk can
    // return normally even when parts of it were skipped.
    step();
  } catch (const std::exception& e) {
    logging::default_section().warning_with_exception_fmt2("%1: Failed to enumerate directory: [%2].",
                                                           kClassName, directory, e);
  }
}

void create_directory(const std::string& path, bool parents, mode_t mode, std::vector<std::string>& created) {
  try {
    // This tests the requested mode before the path is even validated, and it only logs.
    if ((mode & S_IWOTH) != 0) {
      logging::default_section().message("Create directory with permission allow to write for other.");
    }
    require_path(path);
    // An existing path returns early, so its mode is not changed and it is not added to `created`;
    // Exists throws on lstat errors other than ENOENT.
    if (CPathUtils::Exists(path)) return;
    if (parents) {
      // With parents, recursion creates ancestors from the top down, then this path without
      // parents: "a/b/c" leads to "a", then "a/b", then "a/b/c". With false, GetParentPath gives
      // "." or "/" at the top.
      const std::string parent = CPathUtils::GetParentPath(path, false);
      if (!parent.empty()) create_directory(parent, true, mode, created);
      create_directory(path, false, mode, created);
      return;
    }
    // Only directories this mkdir made are recorded; EEXIST from a concurrent creator is tolerated
    // and the chmod below still runs on that directory.
    if (::mkdir(path.c_str(), mode) == 0) {
      created.push_back(path);
    } else {
      const int error = errno;
      if (error != EEXIST) throw posix::errno_exc_t("Unable to create directory [%1].", path, error);
    }
    try {
      // mkdir applies the process umask to `mode`, so chmod afterwards sets the requested bits
      // exactly.
      CPathUtils::Chmod(path, mode);
    } catch (const std::exception& e) {
      // Some file systems refuse the set-id and sticky bits; the directory then gets the rest.
      if ((mode & kSpecialModeBits) == 0) throw;
      logging::default_section().warning(e.what());
      CPathUtils::Chmod(path, mode & ~kSpecialModeBits);
    }
  } catch (const std::exception& e) {
    // Every failure, including one rethrown from a recursive parent step, lands here, so each
    // nesting level passes it on with its own path, flag and octal mode.
    exc::rethrow_with_trace_fmt4("%1: Failed to create directory (path = [%2], parents = [%3], mode = [%4]).",
                                 kClassName, path, bool_text(parents), octal_text(mode), e);
  }
}

}  // namespace

std::string CPathUtils::GetParentPath(const std::string& path, bool emptyIfNone) {
  // Only '/' is looked at: "a" gives "." (or empty), "/a" gives "/" (or empty), "/a/b" gives "/a",
  // and "a/" gives "a".
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return emptyIfNone ? std::string() : std::string(".");
  if (slash == 0) return emptyIfNone ? std::string() : std::string("/");
  return path.substr(0, slash);
}

std::string CPathUtils::GetFileName(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::pair<std::string, std::string> CPathUtils::SplitDirAndName(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  // Unlike GetParentPath, a missing or leading '/' is not special: "/a" gives an empty directory
  // and "a".
  if (slash == std::string::npos) return std::make_pair(std::string(), path);
  return std::make_pair(path.substr(0, slash), path.substr(slash + 1));
}

std::vector<std::string> CPathUtils::SplitPath(const std::string& path) {
  try {
    // Empty input is refused rather than giving no pieces.
    if (path.empty()) throw exc::runtime_exc_t("Path is empty.");
    std::vector<std::string> pieces;
    util::split(path, '/', pieces, true);
    return pieces;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to split path [%2].", kClassName, path, e);
  }
}

bool CPathUtils::IsRelativePath(const std::string& path) {
  try {
    if (path.empty()) throw exc::runtime_exc_t("Path is empty.");
    // Only the first character decides: "./a" and "a" are relative, "/a" is not.
    return path[0] != '/';
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to check path [%2] relativity.", kClassName, path, e);
  }
}

void CPathUtils::Append(std::string& path, const std::string& second) { append_path(path, second); }

void CPathUtils::Append(std::wstring& path, const std::wstring& second) { append_path(path, second); }

std::string CPathUtils::Combine(const std::string& first, const std::string& second) {
  std::string path = first;
  Append(path, second);
  return path;
}

std::wstring CPathUtils::Combine(const std::wstring& first, const std::wstring& second) {
  std::wstring path = first;
  Append(path, second);
  return path;
}

void CPathUtils::AppendSeparator(std::string& path) { append_separator(path); }

void CPathUtils::AppendSeparator(std::wstring& path) { append_separator(path); }

char CPathUtils::GetSeparator() { return '/'; }

std::string CPathUtils::GetCurrentDirectory() {
  try {
    char buffer[4096];
    // A working directory longer than the 4096-byte buffer makes getcwd fail with ERANGE, which is
    // thrown like any other error.
    if (::getcwd(buffer, sizeof buffer) == nullptr) posix::ThrowErrnoExc(errno);
    return buffer;
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("%1: Unable to get current working directory.", kClassName, e);
  }
}

FileInfo CPathUtils::GetFileInfo(const std::string& path) { return FileInfo(path, true); }

FileType CPathUtils::GetType(const std::string& path) {
  try {
    return FileInfo(path, false).type.value;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to get type of [%2].", kClassName, path, e);
  }
}

// These predicates call GetType and so throw, rather than return false, when the type cannot be
// read.
bool CPathUtils::IsRegularFile(const std::string& path) { return GetType(path) == ERegularFile; }

bool CPathUtils::IsDirectory(const std::string& path) { return GetType(path) == EDirectory; }

bool CPathUtils::IsSymbolicLink(const std::string& path) { return GetType(path) == ESymbolicLink; }

bool CPathUtils::Exists(const std::string& path) {
  try {
    require_path(path);
    util::fs_check_files_access(util::str_t(path));
    struct stat info;
    // lstat does not follow a final symbolic link, so a dangling link counts as existing.
    if (::lstat(path.c_str(), &info) == 0) return true;
    const int error = errno;
    // Only ENOENT means absent; errors such as EACCES, or ENOTDIR for "file/x", are thrown.
    if (error == ENOENT) return false;
    posix::ThrowErrnoExc(error);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to check whether [%2] exists.", kClassName, path, e);
  }
}

std::string CPathUtils::GetRealPath(const std::string& path) {
  try {
    require_path(path);
    // Only a path that is itself a symbolic link is resolved; any other path, even one passing
    // through linked directories, is returned as given.
    if (GetType(path) != ESymbolicLink) return path;
    // realpath allocates a buffer of the right size itself.
    std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), &::free);
    if (!resolved) posix::ThrowErrnoExc(errno);
    return resolved.get();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to read real path for [%2].", kClassName, path, e);
  }
}

std::string CPathUtils::ReadLink(const std::string& path) {
  try {
    require_path(path);
    // A path that is not a link comes back unchanged, which ReadLinkRecursive uses to tell links
    // apart.
    if (GetType(path) != ESymbolicLink) return path;
    return posix::posix_file_t::ReadLink(path);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt2("%1: Failed to read link [%2].", kClassName, path, e);
  }
}

std::string CPathUtils::ReadLinkRecursive(const std::string& path) {
  try {
    std::vector<std::string> pieces;
    util::split(path, '/', pieces, true);
    std::string result;
    // Components are walked from the left; each is appended to the result so far and read as a
    // link. An absolute target replaces the result and a relative one is appended to it. If "/a"
    // links to "x", "/a/b" gives "/x" and then "/x/b". A target's own components are used as text
    // and are not read again.
    for (const std::string& piece : pieces) {
      const std::string candidate =
          result.empty() && piece.empty() ? std::string("/") : Combine(result, piece);
      const std::string target = ReadLink(candidate);
      if (target == candidate) {
        result = candidate;
      } else if (!target.empty() && target[0] == '/') {
        result = target;
      } else {
        result = Combine(result, target);
      }
    }
    return result;
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt2("%1: Failed to read link [%2] recursive.", kClassName, path, e);
  }
}

bool CPathUtils::IsDirectoryEmpty(const std::string& path) {
  // Boost's iterator constructor throws when the path cannot be opened as a directory, so a
  // missing path is an error, not an empty directory.
  return fs::directory_iterator(path) == fs::directory_iterator();
}

std::string CPathUtils::FindCommandFullPath(const std::string& command,
                                            const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    // Plain concatenation, so each directory must end with '/', as the defaults do; the first
    // existing candidate in list order wins.
    const std::string candidate = directory + command;
    try {
      if (util::fs_exists(candidate)) return candidate;
    } catch (const std::exception&) {
      // An unreadable candidate counts as absent.
    }
  }
  throw exc::runtime_exc_t("Failed to find command [%1] full path.", command);
}

std::string CPathUtils::FindCommandFullPath(const std::string& command) {
  return FindCommandFullPath(command, {"/usr/bin/", "/bin/", "/usr/local/bin/"});
}

void CPathUtils::CreateHardLink(const std::string& link, const std::string& target) {
  try {
    if (link.empty()) throw exc::runtime_exc_t("Link filename is empty.");
    if (target.empty()) throw exc::runtime_exc_t("Link target path is empty.");
    // link(2) takes the existing target first and the new name second, the reverse of this
    // method's parameters.
    if (::link(target.c_str(), link.c_str()) != 0) posix::ThrowErrnoExc(errno);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to create hard link [%2] with target [%3].", kClassName, link,
                                 target, e);
  }
}

void CPathUtils::CreateSymbolicLink(const std::string& link, const std::string& target) {
  try {
    if (link.empty()) throw exc::runtime_exc_t("Link filename is empty.");
    if (target.empty()) throw exc::runtime_exc_t("Link target path is empty.");
    // The target text is stored as given, so a relative target is resolved later against the
    // link's directory.
    if (::symlink(target.c_str(), link.c_str()) != 0) posix::ThrowErrnoExc(errno);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to create symbolic link [%2] with target [%3].", kClassName,
                                 link, target, e);
  }
}

void CPathUtils::Delete(const std::string& path, bool recursive) {
  try {
    require_path(path);
    if (recursive) {
      // Boost's remove and remove_all return false for a missing path rather than throwing, so
      // deleting nothing is not an error.
      fs::remove_all(path);
    } else {
      fs::remove(path);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt2("%1: Failed to delete file or directory [%2].", kClassName, path, e);
  }
}

void CPathUtils::Rename(const std::string& from, const std::string& to) {
  try {
    // Identical text returns before any check, even when the path does not exist.
    if (from == to) return;
    if (!Exists(from)) throw exc::runtime_exc_t("Source path is not exist.");
    // rename(2) would replace an existing target; this check refuses instead.
    if (Exists(to)) throw exc::runtime_exc_t("Target path currently exist.");
    if (::rename(from.c_str(), to.c_str()) != 0) posix::ThrowErrnoExc(errno);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt3("%1: Failed to rename file from [%2] to [%3].", kClassName, from, to, e);
  }
}

void CPathUtils::Chmod(const std::string& path, mode_t mode) {
  try {
    require_path(path);
    if (::chmod(path.c_str(), mode) != 0) posix::ThrowErrnoExc(errno);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to do chmod [%2] for file [%3].", kClassName, octal_text(mode),
                                 path, e);
  }
}

void CPathUtils::Chown(const std::string& path, uid_t uid, gid_t gid) {
  try {
    require_path(path);
    if (::chown(path.c_str(), uid, gid) != 0) {
      const int error = errno;
      // chown(2) leaves an id unchanged when it is passed as -1; the message casts to int32_t so
      // such a value prints as -1.
      throw posix::errno_exc_t("Failed to change owner for directory: %1.", path, error);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt4("%1: Failed to change owner UID on [%2] and GID on [%3] for file [%4].",
                                 kClassName, std::to_string(static_cast<int32_t>(uid)),
                                 std::to_string(static_cast<int32_t>(gid)), path, e);
  }
}

void CPathUtils::ChownByNames(const std::string& path, const std::string& user, const std::string& group) {
  try {
    if (user.empty()) throw exc::runtime_exc_t("User name is empty.");
    if (group.empty()) throw exc::runtime_exc_t("Group name is empty.");
    const gid_t gid = posix::CGroupInfo(group).GetId();
    const uid_t uid = posix::CUserInfo(user).GetId();
    Chown(path, uid, gid);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt4("%1: Failed to change owner on [%2] and group on [%3] for file [%4].",
                                 kClassName, user, group, path, e);
  }
}

void CPathUtils::CreateDirectory(const std::string& path, bool parents, mode_t mode) {
  // The list of created directories is discarded.
  std::vector<std::string> created;
  create_directory(path, parents, mode, created);
}

void CPathUtils::CreateDirectory(const std::string& path, bool parents, std::vector<std::string>& created) {
  // Fills `created` with the directories actually made, top-down, using the default mode; ones
  // that already existed are not listed.
  create_directory(path, parents, kDefaultDirectoryMode, created);
}

void CPathUtils::CreateDirectory(const std::string& path, bool parents) {
  CreateDirectory(path, parents, kDefaultDirectoryMode);
}

void CPathUtils::CreateDirectory(const std::string& path) {
  CreateDirectory(path, false, kDefaultDirectoryMode);
}

void CPathUtils::CopyFile(const std::string& source, const std::string& target, bool overwrite,
                          bool createParents) {
  try {
    // Source and target are compared as text only.
    if (source == target) return;
    if (GetType(source) == EDirectory) throw exc::runtime_exc_t("Source path is directory.");
    if (Exists(target) && !overwrite) throw exc::runtime_exc_t("Target path already exist.");
    // Parents get the default 0755 mode; for a bare file name the parent is ".".
    if (createParents) CreateDirectory(GetParentPath(target, false), true);
    util::fs_copy_file(source, target, overwrite);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to copy file from [%2] to [%3].", kClassName, source, target, e);
  }
}

void CPathUtils::CopyDirectory(const std::string& source, const std::string& target, bool overwrite,
                               bool recursive) {
  try {
    if (source == target) return;
    if (GetType(source) != EDirectory) throw exc::runtime_exc_t("Source path is not directory.");
    // This check covers only the root; entries below it are checked one by one against the same
    // `overwrite`.
    if (Exists(target) && !overwrite) throw exc::runtime_exc_t("Target path already exist.");
    std::deque<std::string> queue(1, source);
    while (!queue.empty()) {
      const std::string directory = queue.front();
      queue.pop_front();
      // Each dequeued directory is first created in the target (with parents) and then read. Any
      // exception inside, such as a refused overwrite, abandons the rest of that directory with a
      // warning but does not end the copy.
      guarded_directory_step(directory, [&]() {
        CreateDirectory(MapToTargetPath(source, target, directory), true);
        read_directory(directory, [&](const std::string& entry) {
          const std::string mapped = MapToTargetPath(source, target, entry);
          // Links are taken as they are: following one would copy what lies outside the tree, and a
          // link to an ancestor would never end.
          const fs::file_status status = fs::symlink_status(entry);
          if (fs::is_symlink(status)) {
            const std::string text = posix::posix_file_t::ReadLink(entry);
            // An existing target entry is deleted without recursion first, because symlink(2)
            // refuses an existing name.
            if (Exists(mapped)) {
              if (!overwrite) throw exc::runtime_exc_t("Target path already exist.");
              Delete(mapped, false);
            }
            CreateSymbolicLink(mapped, text);
          } else if (fs::is_directory(status)) {
            if (recursive) {
              queue.push_back(entry);
            } else {
              // Without recursion, a subdirectory is created empty in the target and its contents
              // are not copied.
              CreateDirectory(mapped, false);
            }
          } else {
            // Anything that is neither a link nor a directory goes through CopyFile without
            // creating parents, since the mapped directory was made above.
            CopyFile(entry, mapped, overwrite, false);
          }
        });
      });
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt3("%1: Failed to copy directory from [%2] to [%3].", kClassName, source,
                                 target, e);
  }
}

std::vector<std::string> CPathUtils::ListFiles(const std::string& directory, bool recursive) {
  try {
    std::vector<std::string> result;
    std::deque<std::string> queue(1, directory);
    while (!queue.empty()) {
      const std::string current = queue.front();
      queue.pop_front();
      guarded_directory_step(current, [&]() {
        read_directory(current, [&](const std::string& entry) {
          // Directories are both queued and listed, so the result holds every entry in
          // breadth-first order but not the starting directory itself.
          if (recursive && GetType(entry) == EDirectory) queue.push_back(entry);
          result.push_back(entry);
        });
      });
    }
    return result;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to list files in directory [%2].", kClassName, directory, e);
  }
}

std::string CPathUtils::MapToTargetPath(const std::string& sourceRoot, const std::string& targetRoot,
                                        const std::string& path) {
  if (path == sourceRoot) return targetRoot;
  if (!util::istarts_with(path, sourceRoot)) {
    throw exc::runtime_exc_t("Unexpected src entry path: [%1]. Src root path: [%2]; Tgt root path: [%3].",
                             path, sourceRoot, targetRoot);
  }
  // The remainder after the source root is appended as is: source "/s", target "/t" and entry
  // "/s/a/b" give "/t/a/b".
  return targetRoot + path.substr(sourceRoot.size());
}
