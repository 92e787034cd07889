#include "fs/fs_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/make_shared.hpp>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/file_info.h"
#include "fs/files_access_check.h"
#include "fs/fs_objects.h"
#include "fs/path_text.h"
#include "text/string_helpers.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace bfs = boost::filesystem;

namespace util {

namespace {

// The directory listing into records was never written for this platform.
void addFilesFromDir(const std::string& /*directory*/, std::list<FileInfo>& /*files*/) {
  throw std::logic_error("linux addFilesFromDir not implemented");
}

// Entries are classified without following links, so a link inside the tree goes as a link and what
// it points to, possibly outside the tree, stays.
bool is_real_directory(const bfs::path& entry) { return bfs::is_directory(bfs::symlink_status(entry)); }

void remove_tree_strict(const bfs::path& directory) {
  for (bfs::directory_iterator it(directory), end; it != end; ++it) {
    const bfs::path entry = it->path();
    try {
      if (is_real_directory(entry)) {
        remove_tree_strict(entry);
      } else {
        bfs::remove(entry);
      }
    } catch (const std::exception& e) {
      exc::rethrow_with_message_fmt1("Failed to remove [%1]", entry.string(), e);
    }
  }
  bfs::remove(directory);
}

void remove_tree_quiet(const bfs::path& directory, bool remove_root) {
  for (bfs::directory_iterator it(directory), end; it != end; ++it) {
    const bfs::path entry = it->path();
    try {
      if (is_real_directory(entry)) {
        remove_tree_quiet(entry, true);
      } else {
        bfs::remove(entry);
      }
    } catch (const std::exception&) {
      // Whatever cannot go stays; the walk goes on with the next entry.
    }
  }
  if (remove_root) {
    boost::system::error_code ignored;
    bfs::remove(directory, ignored);
  }
}

bool path_exists(const util::str_t& path) {
  fs_check_files_access(path);
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  return bfs::status(path.get_utf8()).type() != bfs::file_not_found;
}

void remove_file(const util::str_t& path) {
  fs_check_files_access(path);
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  bfs::remove(path.get_utf8());
}

void file_rename(const util::str_t& source, const util::str_t& target) {
  fs_check_files_access(target);
  fs_check_files_access(source);
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  fs_rename_object(source.get_utf8(), target.get_utf8());
}

// A failed step of the copy, as the file-system library reports its own: the step, the error and
// both paths as the caller gave them (never the temporary name).
[[noreturn]] void throw_copy_error(const char* step, int error, const bfs::path& source,
                                   const bfs::path& target) {
  throw bfs::filesystem_error(step, source, target,
                              boost::system::error_code(error, boost::system::system_category()));
}

class file_descriptor_t {
 public:
  explicit file_descriptor_t(int fd) : m_fd(fd) {}
  ~file_descriptor_t() {
    if (m_fd >= 0) ::close(m_fd);
  }
  file_descriptor_t(const file_descriptor_t&) = delete;
  file_descriptor_t& operator=(const file_descriptor_t&) = delete;

  int get() const { return m_fd; }
  void reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  // The error of close itself: a file system may report a failed write only there.
  int close() {
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int m_fd;
};

// The errors with which copy_file_range refuses a pair of files rather than fails to copy: another
// file system (EXDEV, for most pairs of file systems since Linux 5.19), a file system or kernel
// without it, a file kind or flag it does not take, or a sandbox that forbids the call (EPERM). The
// plain copy then meets the real error, if there is one.
bool kernel_copy_refused(int error) {
  switch (error) {
    case EXDEV:
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
    case EBADF:
    case EPERM:
    case ETXTBSY:
      return true;
    default:
      return false;
  }
}

// The step that failed and its error; no error after a whole copy.
struct copy_failure_t {
  const char* step;
  int error;
};

// Copies from the descriptors' offsets to the end of the source. The kernel's copy goes first; the
// plain copy takes over where it refused, and also where it stopped, since it reports no bytes for
// the files of /proc and the source may have grown meanwhile. Both copies move the offsets, so the
// plain copy starts where the kernel's left off.
copy_failure_t copy_bytes(int source, int target, std::vector<char>& buffer) {
  for (;;) {
    const ssize_t copied = ::copy_file_range(source, nullptr, target, nullptr, size_t(1) << 30, 0);
    if (copied > 0) continue;
    if (copied == 0 || kernel_copy_refused(errno)) break;
    if (errno != EINTR) return {"Failed to copy the contents", errno};
  }
  for (;;) {
    const ssize_t got = ::read(source, buffer.data(), buffer.size());
    if (got == 0) return {"", 0};
    if (got < 0) {
      if (errno == EINTR) continue;
      return {"Failed to read the source", errno};
    }
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = ::write(target, buffer.data() + written, size_t(got - written));
      if (put < 0) {
        if (errno == EINTR) continue;
        return {"Failed to write the copy", errno};
      }
      written += put;
    }
  }
}

// Opens the source into `in` and gives its permission bits. A source that is no regular file (a FIFO
// would block the open, a directory cannot be read) is refused before anything is created.
mode_t open_source(file_descriptor_t& in, const bfs::path& source, const bfs::path& target) {
  in.reset(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (in.get() < 0) throw_copy_error("Failed to open the source", errno, source, target);
  struct stat info {};
  if (::fstat(in.get(), &info) != 0)
    throw_copy_error("Failed to read the source's status", errno, source, target);
  if (!S_ISREG(info.st_mode)) throw_copy_error("The source is not a regular file", EINVAL, source, target);
  const int flags = ::fcntl(in.get(), F_GETFL);
  if (flags < 0 || ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw_copy_error("Failed to open the source", errno, source, target);
  return info.st_mode & 07777;
}

// Writes the source's bytes and permission bits into `file`, just created as `name` in `folder`; a
// failure removes it.
void fill_copy(int in, mode_t mode, file_descriptor_t& file, int folder, const char* name,
               std::vector<char>& buffer, const bfs::path& source, const bfs::path& target) {
  copy_failure_t failure = copy_bytes(in, file.get(), buffer);
  // The creation mask has cut bits, and only fchmod sets the set-id and sticky ones. It comes after
  // the last write, which would clear the set-id bits again.
  if (failure.error == 0 && ::fchmod(file.get(), mode) != 0)
    failure = {"Failed to set the copy's permission bits", errno};
  if (failure.error == 0) failure = {"Failed to close the copy", file.close()};
  if (failure.error != 0) {
    ::unlinkat(folder, name, 0);
    throw_copy_error(failure.step, failure.error, source, target);
  }
}

// A new target, created where nothing is: a failed copy leaves none.
void copy_to_new_file(const bfs::path& source, const bfs::path& target) {
  file_descriptor_t in(-1);
  const mode_t mode = open_source(in, source, target);
  // Taken before the copy exists, so that nothing between its creation and its removal throws.
  std::vector<char> buffer(size_t(1) << 16);
  file_descriptor_t out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777));
  if (out.get() < 0) throw_copy_error("Failed to create the copy", errno, source, target);
  fill_copy(in.get(), mode, out, AT_FDCWD, target.c_str(), buffer, source, target);
}

// The copy is made under a short random name in the target's folder and renamed over whatever is at
// the target, a link too (dangling or not), which is replaced and never written through. The short
// name fits wherever the target's name fits, and the folder is reached once by its path, so the
// temporary's path is never longer than the target's. A failed copy or rename leaves the target as
// it was and removes the temporary.
void replace_by_copy(const bfs::path& source, const bfs::path& target) {
  file_descriptor_t in(-1);
  const mode_t mode = open_source(in, source, target);
  std::vector<char> buffer(size_t(1) << 16);
  const bfs::path parent = target.parent_path();
  file_descriptor_t folder(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) throw_copy_error("Failed to create the copy", errno, source, target);
  std::string temporary;
  file_descriptor_t out(-1);
  // A name taken by another file is drawn again; a few draws in a row mean something else is wrong.
  for (int tries = 0; out.get() < 0; ++tries) {
    temporary = bfs::unique_path(".%%%%%%%%.tmp").string();
    out.reset(
        ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777));
    if (out.get() < 0 && (errno != EEXIST || tries == 8))
      throw_copy_error("Failed to create the copy", errno, source, target);
  }
  fill_copy(in.get(), mode, out, folder.get(), temporary.c_str(), buffer, source, target);
  if (::renameat(folder.get(), temporary.c_str(), folder.get(), target.filename().c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    throw_copy_error("Failed to replace the target", error, source, target);
  }
}

void copy_file(const util::str_t& source, const util::str_t& target, bool overwrite) {
  fs_check_files_access(source);
  fs_check_files_access(target);
  const impersonation_session_ptr_t source_session = fs_open_impersonation_session();
  const impersonation_session_ptr_t target_session = fs_open_impersonation_session();
  const bfs::path from(source.get_utf8());
  const bfs::path to(target.get_utf8());
  if (overwrite) {
    replace_by_copy(from, to);
    return;
  }
  if (bfs::exists(bfs::status(to))) throw exc::runtime_exc_t("Destination file already exists");
  copy_to_new_file(from, to);
}

void remove_directory(const util::str_t& path) {
  fs_check_files_access(path);
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  const bfs::path absolute = bfs::absolute(path.get_utf8());
  const bfs::file_status status = bfs::status(absolute);
  if (status.type() == bfs::file_not_found) throw exc::runtime_exc_t("Path [%1] not found", absolute);
  if (!bfs::is_directory(status)) throw exc::runtime_exc_t("[%1] is not a directory", absolute);
  remove_tree_strict(absolute);
}

// The directory as an absolute path, after the checks that name the path as the caller gave it.
bfs::path existing_directory(const util::str_t& path) {
  const std::string& given = path.get_utf8();
  const bfs::path absolute = bfs::absolute(given);
  const bfs::file_status status = bfs::status(absolute);
  if (status.type() == bfs::file_not_found) throw exc::runtime_exc_t("Path [%1] not found", given);
  if (!bfs::is_directory(status)) throw exc::runtime_exc_t("[%1] is not a directory", given);
  return absolute;
}

void try_remove_directory(const util::str_t& path, bool keep_root, bool skip_access_check) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  if (!skip_access_check) fs_check_files_access(path);
  remove_tree_quiet(existing_directory(path), !keep_root);
}

bool is_directory_empty(const util::str_t& path) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  return bfs::directory_iterator(existing_directory(path)) == bfs::directory_iterator();
}

}  // namespace

impersonation_session_ptr_t fs_open_impersonation_session() {
  return boost::make_shared<stub_impersonation_session_t>();
}

bool fs_path_exists(const std::string& path) { return path_exists(util::str_t(path)); }
bool fs_path_exists(const std::wstring& path) { return path_exists(util::str_t(path)); }

bool fs_parent_exists(const std::string& path) {
  fs_check_files_access(util::str_t(path));
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  return fs_path_exists(fs_get_directory(path));
}

bool fs_parent_exists(const std::wstring& path) {
  fs_check_files_access(util::str_t(path));
  return fs_parent_exists(unicode_to_utf8(path));
}

void fs_remove_file(const std::string& path) { remove_file(util::str_t(path)); }
void fs_remove_file(const std::wstring& path) { remove_file(util::str_t(path)); }

void fs_file_rename(const std::string& source, const std::string& target) {
  file_rename(util::str_t(source), util::str_t(target));
}

void fs_file_rename(const std::wstring& source, const std::wstring& target) {
  file_rename(util::str_t(source), util::str_t(target));
}

void fs_copy_file(const std::string& source, const std::string& target, bool overwrite) {
  copy_file(util::str_t(source), util::str_t(target), overwrite);
}

void fs_copy_file(const std::wstring& source, const std::wstring& target, bool overwrite) {
  copy_file(util::str_t(source), util::str_t(target), overwrite);
}

void fs_remove_directory(const std::string& path) { remove_directory(util::str_t(path)); }
void fs_remove_directory(const std::wstring& path) { remove_directory(util::str_t(path)); }
void fs_remove_directory(const util::str_t& path) { remove_directory(path); }

void fs_try_remove_directory(const std::string& path, bool keep_root, bool skip_access_check) {
  try_remove_directory(util::str_t(path), keep_root, skip_access_check);
}

void fs_try_remove_directory(const std::wstring& path, bool keep_root, bool skip_access_check) {
  try_remove_directory(util::str_t(path), keep_root, skip_access_check);
}

void fs_try_remove_directory(const util::str_t& path, bool keep_root, bool skip_access_check) {
  try_remove_directory(path, keep_root, skip_access_check);
}

bool fs_is_directory_empty(const std::string& path) { return is_directory_empty(util::str_t(path)); }
bool fs_is_directory_empty(const std::wstring& path) { return is_directory_empty(util::str_t(path)); }
bool fs_is_directory_empty(const util::str_t& path) { return is_directory_empty(path); }

std::vector<std::wstring> fs_get_filenames_list(const std::wstring& directory,
                                                const std::wstring& extension) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  std::vector<std::wstring> names;
  try {
    const bfs::path folder(directory);
    if (!bfs::is_directory(bfs::status(folder))) return names;
    const std::wstring ending = L"." + extension;
    for (bfs::directory_iterator it(folder), end; it != end; ++it) {
      if (!bfs::is_regular_file(it->status())) continue;
      const std::wstring name = it->path().filename().wstring();
      if (iends_with(name, ending)) names.push_back(name);
    }
  } catch (const bfs::filesystem_error& e) {
    throw exc::runtime_exc_t("fs_get_filenames_list: filesystem error - %1", std::string(e.what()));
  }
  return names;
}

std::vector<std::wstring> fs_get_filenames_list(const std::string& directory, const std::string& extension) {
  return fs_get_filenames_list(utf8_to_unicode(directory), utf8_to_unicode(extension));
}

std::list<FileInfo> fs_get_files_info(const std::string& directory) {
  const impersonation_session_ptr_t session = fs_open_impersonation_session();
  std::list<FileInfo> files;
  addFilesFromDir(directory, files);
  return files;
}

}  // namespace util
