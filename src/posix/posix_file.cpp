/*
 * Opens, creates and wraps POSIX file descriptors in posix_file_t objects, and offers path queries
 * over stat, lstat, realpath and readlink. Every opening path runs the files access check unless
 * Open is told to skip it, opens with O_LARGEFILE through open_or_throw, and hands the descriptor
 * to Wrap, which closes it again if building the object fails. Callers of Attach keep the
 * descriptor on such a failure. Direct I/O requests only log a warning, and several entry points
 * throw an unimplemented error whatever their input.
 */
#include "posix/posix_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/files_access_check.h"
#include "logging/standard_sections.h"
#include "perf/perf_events.h"
#include "text/format_message.h"

namespace posix {

namespace {

// Performance events of opening a file.
enum {
  kEvtCreateFileEnter = 513,
  kEvtOpenByParamsEnter = 515,
  kEvtCreateOrOpenExit = 516,
};

// Permission bits used when the caller gives none; the process umask still applies when the file
// is created.
const mode_t kDefaultMode = 0666;

// O_LARGEFILE is added to every open; on failure errno is saved before the exception is built.
int open_or_throw(const util::str_t& path, int flags, mode_t mode, const char* message) {
  const int fd = ::open(path.get_utf8().c_str(), flags | O_LARGEFILE, mode);
  if (fd == -1) {
    const int error = errno;
    throw errno_exc_t(message, path.get_utf8(), error);
  }
  return fd;
}

std::wstring to_wide(const std::string& text) { return util::str_t(text).get_utf16(); }

}  // namespace

// errno is read at the call, so nothing that may change it can run between the failing call and
// this one.
[[noreturn]] void ThrowErrnoExc() { ThrowErrnoExc(errno); }

// ---- construction and opening (reading, writing and closing: posix_file_io.cpp) ----

posix_file_t::posix_file_t(int fd, const util::str_t& path, bool untracked, bool no_perf, bool tracking_asked)
    : m_fd(fd),
      m_path(path),
      m_perf_counter(0),
      m_tracked_pos(-1),
      m_untracked(untracked),
      m_direct(false),
      m_workload(true),
      m_tracking(tracking_asked && !untracked) {
  if (!no_perf) m_perf_flags.Load();
  // Position tracking starts at 0 only when asked for and the file is not untracked; otherwise the
  // tracked position stays -1.
  if (m_tracking) m_tracked_pos = 0;
}

posix_file_ptr_t posix_file_t::Wrap(int fd, const util::str_t& path, bool untracked, bool no_perf,
                                    bool tracking_asked, bool close_on_failure) {
  try {
    return posix_file_ptr_t(new posix_file_t(fd, path, untracked, no_perf, tracking_asked));
  } catch (...) {
    // Attach passes false here, so a failed build leaves its descriptor open for the caller; every
    // opener in this file passes true.
    if (close_on_failure) ::close(fd);
    throw;
  }
}

posix_file_ptr_t posix_file_t::Open(const util::str_t& path, file_open_params_t params, mode_t mode) {
  const bool no_perf = (params.flags & file_flag_no_perf) != 0;
  // The enter and exit events are both written only when the event numbered kEvtCreateFileEnter is
  // enabled, and never with file_flag_no_perf.
  if (!no_perf && perf::IsEventEnabled(kEvtCreateFileEnter)) {
    perf::WriteEvent(kEvtOpenByParamsEnter, perf::CPerfEventArg(std::string(path.get_utf8())));
  }
  if ((params.flags & file_flag_skip_access_check) == 0) util::fs_check_files_access(path);

  int flags = 0;
  // Write with read gives O_RDWR, write alone O_WRONLY, and anything without write, even no access
  // bits at all, O_RDONLY.
  if (params.access & file_access_write) {
    flags |= (params.access & file_access_read) ? O_RDWR : O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  // Any other disposition adds no flag, so the file must already exist and keeps its contents.
  switch (params.disposition) {
    case file_create_new:
      flags |= O_CREAT | O_EXCL;
      break;
    case file_create_always:
      flags |= O_CREAT | O_TRUNC;
      break;
    case file_open_always:
      flags |= O_CREAT;
      break;
    case file_truncate_existing:
      flags |= O_TRUNC;
      break;
    default:
      break;
  }
  if (params.flags & file_flag_append) flags |= O_APPEND;
  if (params.flags & file_flag_sync) flags |= O_SYNC;
  if (params.flags & file_flag_nofollow) flags |= O_NOFOLLOW;
  // Direct I/O is not available here: the request is dropped.
  if (params.flags & file_flag_direct) {
    logging::default_section().warning(util::format_message(
        "Couldn't open file '%1' with O_DIRECT. Ignore the flag.", std::string(path.get_utf8())));
  }

  // A mode of 0 means 0666; the mode matters only when O_CREAT creates the file.
  const int fd = open_or_throw(path, flags, mode == 0 ? kDefaultMode : mode,
                               "POSIX: Failed to create or open file [%1].");
  // Append mode turns position tracking off, since O_APPEND writes go to the end whatever offset
  // is tracked.
  posix_file_ptr_t file = Wrap(fd, path, (params.flags & file_flag_untracked) != 0, no_perf,
                               (params.flags & file_flag_append) == 0, true);
  // A preallocation of 0 skips the call; any other size goes to Preallocate on the wrapped file.
  if (params.preallocation != 0) file->Preallocate(params.preallocation);
  if (!no_perf && perf::IsEventEnabled(kEvtCreateFileEnter)) {
    perf::WriteEvent(kEvtCreateOrOpenExit, perf::CPerfEventArg(fd),
                     perf::CPerfEventArg(std::string(path.get_utf8())));
  }
  return file;
}

// Each of these overloads converts its text to util::str_t and calls the str_t version.
posix_file_ptr_t posix_file_t::Open(const std::string& path, file_open_params_t params, mode_t mode) {
  return Open(util::str_t(path), params, mode);
}

posix_file_ptr_t posix_file_t::Open(const std::wstring& path, file_open_params_t params, mode_t mode) {
  return Open(util::str_t(path), params, mode);
}

posix_file_ptr_t posix_file_t::OpenOrCreate(const util::str_t& path, bool no_perf, mode_t mode) {
  util::fs_check_files_access(path);
  // Opens read-write and creates the file when it is missing, keeping any existing contents, as
  // O_TRUNC is absent.
  const int fd = open_or_throw(path, O_RDWR | O_CREAT, mode == 0 ? kDefaultMode : mode,
                               "POSIX: Failed to create or open file [%1].");
  return Wrap(fd, path, false, no_perf, true, true);
}

posix_file_ptr_t posix_file_t::OpenOrCreate(const std::string& path, bool no_perf, mode_t mode) {
  return OpenOrCreate(util::str_t(path), no_perf, mode);
}

posix_file_ptr_t posix_file_t::OpenOrCreate(const std::wstring& path, bool no_perf, mode_t mode) {
  return OpenOrCreate(util::str_t(path), no_perf, mode);
}

posix_file_ptr_t posix_file_t::OpenOrCreate4Append(const util::str_t& path, bool no_perf) {
  util::fs_check_files_access(path);
  // O_APPEND makes every write land at the end, so tracking is off through the fifth Wrap
  // argument.
  const int fd = open_or_throw(path, O_RDWR | O_CREAT | O_APPEND, kDefaultMode,
                               "POSIX: Failed to create or open file [%1].");
  return Wrap(fd, path, false, no_perf, false, true);
}

posix_file_ptr_t posix_file_t::OpenOrCreate4Append(const std::string& path, bool no_perf) {
  return OpenOrCreate4Append(util::str_t(path), no_perf);
}

posix_file_ptr_t posix_file_t::OpenOrCreate4Append(const std::wstring& path, bool no_perf) {
  return OpenOrCreate4Append(util::str_t(path), no_perf);
}

posix_file_ptr_t posix_file_t::Open4ReadWrite(const util::str_t& path, bool, bool untracked) {
  util::fs_check_files_access(path);
  // The unnamed share argument is ignored; the file must exist, since O_CREAT is absent.
  const int fd =
      open_or_throw(path, O_RDWR, kDefaultMode, "POSIX: Failed to open file [%1] for read/write access.");
  return Wrap(fd, path, untracked, false, true, true);
}

posix_file_ptr_t posix_file_t::Open4ReadWrite(const std::string& path, bool share, bool untracked) {
  return Open4ReadWrite(util::str_t(path), share, untracked);
}

posix_file_ptr_t posix_file_t::Open4ReadWrite(const std::wstring& path, bool share, bool untracked) {
  return Open4ReadWrite(util::str_t(path), share, untracked);
}

posix_file_ptr_t posix_file_t::Open4Write(const std::string& path) {
  const util::str_t value(path);
  util::fs_check_files_access(value);
  // Opens write-only without O_CREAT or O_TRUNC: the file must exist and keeps its contents.
  const int fd =
      open_or_throw(value, O_WRONLY, kDefaultMode, "POSIX: Failed to open file [%1] for read/write access.");
  return Wrap(fd, value, false, false, true, true);
}

posix_file_ptr_t posix_file_t::Open4Read(const util::str_t& path, bool, bool untracked) {
  util::fs_check_files_access(path);
  // Mode 0 is passed, since without O_CREAT the mode is unused.
  const int fd = open_or_throw(path, O_RDONLY, 0, "POSIX: Failed to open file [%1].");
  return Wrap(fd, path, untracked, false, true, true);
}

posix_file_ptr_t posix_file_t::Open4Read(const std::string& path, bool share, bool untracked) {
  return Open4Read(util::str_t(path), share, untracked);
}

posix_file_ptr_t posix_file_t::Open4Read(const std::wstring& path, bool share, bool untracked) {
  return Open4Read(util::str_t(path), share, untracked);
}

posix_file_ptr_t posix_file_t::OpenExisting(const util::str_t& path, bool read_only, bool untracked) {
  // read_only picks Open4Read, otherwise Open4ReadWrite; both ignore the share value passed.
  return read_only ? Open4Read(path, false, untracked) : Open4ReadWrite(path, true, untracked);
}

posix_file_ptr_t posix_file_t::OpenExisting(const std::string& path, bool read_only, bool untracked) {
  return OpenExisting(util::str_t(path), read_only, untracked);
}

posix_file_ptr_t posix_file_t::OpenExisting(const std::wstring& path, bool read_only, bool untracked) {
  return OpenExisting(util::str_t(path), read_only, untracked);
}

posix_file_ptr_t posix_file_t::CreateImpl(const util::str_t& path, uint64_t preallocation, bool truncate) {
  util::fs_check_files_access(path);
  // Create passes truncate false, so an existing file keeps its data.
  const int fd = open_or_throw(path, O_RDWR | O_CREAT | (truncate ? O_TRUNC : 0), kDefaultMode,
                               "POSIX: Failed to create or open file [%1].");
  posix_file_ptr_t file = Wrap(fd, path, false, false, true, true);
  if (preallocation != 0) file->Preallocate(preallocation);
  // Seeking to 0 leaves the caller at the start, whatever position Preallocate left.
  file->seek_from_begin(0);
  return file;
}

posix_file_ptr_t posix_file_t::Create(const util::str_t& path, uint64_t preallocation) {
  return CreateImpl(path, preallocation, false);
}

posix_file_ptr_t posix_file_t::Create(const std::string& path, uint64_t preallocation) {
  return Create(util::str_t(path), preallocation);
}

posix_file_ptr_t posix_file_t::Create(const std::wstring& path, uint64_t preallocation) {
  return Create(util::str_t(path), preallocation);
}

// Direct I/O is not available here: created as Create does.
posix_file_ptr_t posix_file_t::CreateWithoutCache(const util::str_t& path, uint64_t preallocation) {
  // Only the warning differs from Create; the file is opened with normal caching.
  logging::default_section().warning(util::format_message(
      "Couldn't create file '%1' with O_DIRECT. Creating without", std::string(path.get_utf8())));
  return CreateImpl(path, preallocation, false);
}

posix_file_ptr_t posix_file_t::CreateWithoutCache(const std::string& path, uint64_t preallocation) {
  return CreateWithoutCache(util::str_t(path), preallocation);
}

posix_file_ptr_t posix_file_t::CreateWithoutCache(const std::wstring& path, uint64_t preallocation) {
  return CreateWithoutCache(util::str_t(path), preallocation);
}

posix_file_ptr_t posix_file_t::Attach(int fd, const util::str_t& path, bool untracked, bool no_perf) {
  // Tracking is off and close_on_failure is false, so the descriptor stays the caller's if
  // wrapping throws.
  return Wrap(fd, path, untracked, no_perf, false, false);
}

// Each of these entry points throws its unimplemented error whatever the input.
posix_file_ptr_t posix_file_t::OpenOrCreate4WriteWithoutCache(const util::str_t&) {
  throw exc::runtime_exc_t("[unimplemented] posix_file_t::OpenOrCreate4WriteWithoutCache");
}

posix_file_ptr_t posix_file_t::Open4ReadWithoutCache(const util::str_t&, bool) {
  throw exc::runtime_exc_t(
      "[unimplemented] posix_file_ptr_t posix_file_t::Open4ReadWithoutCache( const util::str_t& path, bool "
      "bNoShareWrite )");
}

posix_file_ptr_t posix_file_t::Open4WriteWithoutCache(const util::str_t& path) {
  // The access check runs first, so an access failure is what callers see before the unimplemented
  // error.
  util::fs_check_files_access(path);
  throw exc::runtime_exc_t(
      "[unimplemented] posix_file_ptr_t posix_file_t::Open4WriteWithoutCache( const util::str_t& path )");
}

posix_file_ptr_t posix_file_t::SparseFileCreate(const util::str_t&, stream_size_t) {
  throw exc::runtime_exc_t(
      "[unimplemented] posix_file_ptr_t posix_file_t::SparseFileCreate( const util::str_t& path, "
      "stream_size_t "
      "zeroesSize )");
}

void posix_file_t::SparseFileSetZeroData(posix_file_ptr_t, stream_pos_t, stream_size_t) {
  throw exc::runtime_exc_t(
      "[unimplemented] void posix_file_t::SparseFileSetZeroData( posix_file_ptr_t handle, stream_pos_t "
      "offset, "
      "stream_size_t length )");
}

posix_file_ptr_t posix_file_t::Open4WriteSync(const util::str_t&) {
  throw exc::runtime_exc_t(
      "[unimplemented] posix_file_ptr_t posix_file_t::Open4WriteSync( const util::str_t& path )");
}

// ---- path helpers ----

std::string posix_file_t::GetRealPath(const std::string& path) {
  try {
    // realpath with a null buffer allocates the result with malloc, so unique_ptr releases it with
    // free on every path.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
      const int error = errno;
      throw errno_exc_t("realpath(%1) has failed.", path, error);
    }
    return std::string(resolved.get());
  } catch (const std::exception& e) {
    // Any failure, the errno exception included, comes back wrapped with the link path.
    exc::rethrow_with_message_fmt1("Unable to get symbolic link real path, Link: [%1].", path, e);
  }
}

util::str_t posix_file_t::GetRealPath(const util::str_t& path) {
  return util::str_t(GetRealPath(path.get_utf8()));
}

// The wide overload goes through UTF-8, as realpath takes a byte string.
std::wstring posix_file_t::GetRealPath(const std::wstring& path) {
  return to_wide(GetRealPath(util::str_t(path).get_utf8()));
}

std::string posix_file_t::ReadLink(const std::string& path) {
  size_t size = 256;
  // readlink writes no NUL and silently truncates, so a result as long as the buffer may be cut;
  // the buffer doubles from 256 up to 32768 bytes over eight tries.
  for (int attempt = 0; attempt < 8; ++attempt, size *= 2) {
    std::vector<char> buffer(size, '\0');
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length == -1) {
      const int error = errno;
      throw errno_exc_t("readlink(%1) has failed.", path, error);
    }
    // E.g. a 300-byte target fills the 256-byte buffer, then fits the 512-byte one and is
    // returned.
    if (static_cast<size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<size_t>(length));
  }
  // Reached only when even the 32768-byte buffer was filled.
  throw exc::runtime_exc_t("Unable to get symbolic link target path. Link: [%1].", path);
}

util::str_t posix_file_t::ReadLink(const util::str_t& path) { return util::str_t(ReadLink(path.get_utf8())); }

std::wstring posix_file_t::ReadLink(const std::wstring& path) {
  return to_wide(ReadLink(util::str_t(path).get_utf8()));
}

void posix_file_t::Stat(const std::string& path, struct stat& out) {
  // stat follows symbolic links, so the queries built on it describe the target.
  if (::stat(path.c_str(), &out) == -1) {
    const int error = errno;
    throw errno_exc_t("stat64(%1) has failed.", path, error);
  }
}

uid_t posix_file_t::GetOwnerUid(const std::string& path) {
  struct stat info;
  Stat(path, info);
  return info.st_uid;
}

gid_t posix_file_t::GetOwnerGid(const std::string& path) {
  struct stat info;
  Stat(path, info);
  return info.st_gid;
}

mode_t posix_file_t::GetPermissions(const std::string& path) {
  struct stat info;
  Stat(path, info);
  // 07777 keeps the permission bits plus setuid, setgid and sticky and drops the file type:
  // 0100644 gives 0644.
  return info.st_mode & 07777;
}

void posix_file_t::GetLinkOwner(const std::string& path, bool& is_link, uid_t& uid, gid_t& gid) {
  struct stat info;
  // lstat describes the link itself, not its target; for a path that is not a link it gives what
  // stat gives.
  if (::lstat(path.c_str(), &info) == -1) {
    const int error = errno;
    throw errno_exc_t("stat64(%1) has failed.", path, error);
  }
  is_link = S_ISLNK(info.st_mode);
  uid = info.st_uid;
  gid = info.st_gid;
}

bool posix_file_t::IsSymbolicLink(const std::string& path) {
  bool is_link = false;
  uid_t uid = 0;
  gid_t gid = 0;
  GetLinkOwner(path, is_link, uid, gid);
  return is_link;
}

void posix_file_t::SetOwner(const std::string& path, uid_t uid, gid_t gid) {
  // lchown changes the link itself when path is a symbolic link, unlike SetPermissions, whose
  // chmod follows it.
  if (::lchown(path.c_str(), uid, gid) == -1) {
    const int error = errno;
    throw errno_exc_t("chown(%1) has failed.", path, error);
  }
}

void posix_file_t::SetPermissions(const std::string& path, mode_t mode) {
  if (::chmod(path.c_str(), mode) == -1) {
    const int error = errno;
    throw errno_exc_t("chmod(%1) has failed.", path, error);
  }
}

void posix_file_t::Truncate(int fd, uint64_t size) {
  // size is cast to off_t; the file grows with zeros or loses its tail.
  if (::ftruncate(fd, static_cast<off_t>(size)) == -1) {
    const int error = errno;
    throw errno_exc_t("ftruncate64() has failed.", error);
  }
}

}  // namespace posix

namespace util {

// Always throws on this platform.
std::wstring fs_get_volume_path_by_path(const std::wstring&) {
  throw exc::runtime_exc_t("wstr fs_get_volume_path_by_path( const wstr& path ): Not implemented in Linux");
}

}  // namespace util
