#include "posix/posix_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/thread/locks.hpp>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "base/process_clock.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "base/hook.h"
#include "fs/files_access_check.h"
#include "perf/perf_events.h"
#include "posix/clone_file_extent.h"
#include "exc/errno_exc.h"
#include "text/format_message.h"

namespace posix {

namespace detail {

namespace {
write_call_t g_write_call = nullptr;
}  // namespace

write_call_t set_write_call(write_call_t call) {
  write_call_t previous = g_write_call;
  g_write_call = call;
  return previous;
}

}  // namespace detail

namespace {

// Performance events of the file operations.
enum {
  kEvtSeekEnter = 257,
  kEvtSeekExit = 258,
  kEvtReadEnter = 259,
  kEvtReadExit = 260,
  kEvtWriteEnter = 261,
  kEvtWriteExit = 262,
  kEvtFlushEnter = 263,
  kEvtFlushExit = 264,
  kEvtSetSizeEnter = 265,
  kEvtSetSizeExit = 266,
  kEvtCloneEnter = 270,
  kEvtCloneExit = 271,
  kEvtCreateFileEnter = 513,
  kEvtOpenByParamsEnter = 515,
  kEvtCreateOrOpenExit = 516,
  kEvtCloseEnter = 517,
  kEvtCloseExit = 518,
};

const mode_t kDefaultMode = 0666;
const unsigned kEioRetryPauseMs = 300;

ssize_t call_write(int fd, const void* data, size_t size) {
  return detail::g_write_call != nullptr ? detail::g_write_call(fd, data, size) : ::write(fd, data, size);
}

util::hook_t<uint32_t()> g_write_retry_count_source;

uint32_t current_write_retry_count() {
  const auto source = g_write_retry_count_source.get();
  return source != nullptr ? source() : posix_file_t::kDefaultWriteRetryCount;
}

int open_or_throw(const util::str_t& path, int flags, mode_t mode, const char* message) {
  const int fd = ::open(path.get_utf8().c_str(), flags | O_LARGEFILE, mode);
  if (fd == -1) {
    const int error = errno;
    throw errno_exc_t(message, path.get_utf8(), error);
  }
  return fd;
}

std::string whence_name(int whence) {
  switch (whence) {
    case SEEK_SET:
      return "SEEK_SET";
    case SEEK_CUR:
      return "SEEK_CUR";
    case SEEK_END:
      return "SEEK_END";
    default:
      return std::to_string(whence);
  }
}

std::wstring to_wide(const std::string& text) { return util::str_t(text).get_utf16(); }

}  // namespace

[[noreturn]] void ThrowErrnoExc() { ThrowErrnoExc(errno); }

// ---- construction and opening ----

void posix_file_t::SetWriteRetryCountSource(uint32_t (*source)()) { g_write_retry_count_source.set(source); }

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
  if (m_tracking) m_tracked_pos = 0;
}

posix_file_ptr_t posix_file_t::Wrap(int fd, const util::str_t& path, bool untracked, bool no_perf,
                                    bool tracking_asked, bool close_on_failure) {
  try {
    return posix_file_ptr_t(new posix_file_t(fd, path, untracked, no_perf, tracking_asked));
  } catch (...) {
    if (close_on_failure) ::close(fd);
    throw;
  }
}

posix_file_ptr_t posix_file_t::Open(const util::str_t& path, file_open_params_t params, mode_t mode) {
  const bool no_perf = (params.flags & file_flag_no_perf) != 0;
  if (!no_perf && perf::IsEventEnabled(kEvtCreateFileEnter)) {
    perf::WriteEvent(kEvtOpenByParamsEnter, perf::CPerfEventArg(std::string(path.get_utf8())));
  }
  if ((params.flags & file_flag_skip_access_check) == 0) util::fs_check_files_access(path);

  int flags = 0;
  if (params.access & file_access_write) {
    flags |= (params.access & file_access_read) ? O_RDWR : O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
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

  const int fd = open_or_throw(path, flags, mode == 0 ? kDefaultMode : mode,
                               "POSIX: Failed to create or open file [%1].");
  posix_file_ptr_t file = Wrap(fd, path, (params.flags & file_flag_untracked) != 0, no_perf,
                               (params.flags & file_flag_append) == 0, true);
  if (params.preallocation != 0) file->Preallocate(params.preallocation);
  if (!no_perf && perf::IsEventEnabled(kEvtCreateFileEnter)) {
    perf::WriteEvent(kEvtCreateOrOpenExit, perf::CPerfEventArg(fd),
                     perf::CPerfEventArg(std::string(path.get_utf8())));
  }
  return file;
}

posix_file_ptr_t posix_file_t::Open(const std::string& path, file_open_params_t params, mode_t mode) {
  return Open(util::str_t(path), params, mode);
}

posix_file_ptr_t posix_file_t::Open(const std::wstring& path, file_open_params_t params, mode_t mode) {
  return Open(util::str_t(path), params, mode);
}

posix_file_ptr_t posix_file_t::OpenOrCreate(const util::str_t& path, bool no_perf, mode_t mode) {
  util::fs_check_files_access(path);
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
  const int fd =
      open_or_throw(value, O_WRONLY, kDefaultMode, "POSIX: Failed to open file [%1] for read/write access.");
  return Wrap(fd, value, false, false, true, true);
}

posix_file_ptr_t posix_file_t::Open4Read(const util::str_t& path, bool, bool untracked) {
  util::fs_check_files_access(path);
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
  const int fd = open_or_throw(path, O_RDWR | O_CREAT | (truncate ? O_TRUNC : 0), kDefaultMode,
                               "POSIX: Failed to create or open file [%1].");
  posix_file_ptr_t file = Wrap(fd, path, false, false, true, true);
  if (preallocation != 0) file->Preallocate(preallocation);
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
  return Wrap(fd, path, untracked, no_perf, false, false);
}

posix_file_ptr_t posix_file_t::OpenOrCreate4WriteWithoutCache(const util::str_t&) {
  throw exc::runtime_exc_t("[unimplemented] posix_file_t::OpenOrCreate4WriteWithoutCache");
}

posix_file_ptr_t posix_file_t::Open4ReadWithoutCache(const util::str_t&, bool) {
  throw exc::runtime_exc_t(
      "[unimplemented] posix_file_ptr_t posix_file_t::Open4ReadWithoutCache( const util::str_t& path, bool "
      "bNoShareWrite )");
}

posix_file_ptr_t posix_file_t::Open4WriteWithoutCache(const util::str_t& path) {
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

posix_file_t::~posix_file_t() {
  // Descriptor 0 is standard input, never a file of ours.
  if (m_fd == -1 || m_fd == 0) return;
  if (m_perf_flags.close) perf::WriteEvent(kEvtCloseEnter, m_fd);
  ::close(m_fd);
  if (m_perf_flags.close) perf::WriteEvent(kEvtCloseExit, m_fd);
  m_fd = 0;
}

// ---- IIoFile ----

const std::string& posix_file_t::GetPath() const { return m_path.get_utf8(); }

uint64_t posix_file_t::GetSize() const {
  struct stat info;
  if (::fstat(m_fd, &info) == -1) {
    const int error = errno;
    throw errno_exc_t("POSIX: Failed to get size of the file [%1].", m_path.get_utf8(), error);
  }
  return static_cast<uint64_t>(info.st_size);
}

void posix_file_t::CountForPerfFlush() {
  if (m_perf_flags.MaxRwFlushCntr == 0) return;
  boost::lock_guard<boost::mutex> guard(m_counter_mutex);
  if (m_perf_counter > m_perf_flags.MaxRwFlushCntr) {
    perf::Flush();
    m_perf_counter = 0;
  } else {
    ++m_perf_counter;
  }
}

void posix_file_t::Write(size_t size, const void* data) {
  WriteWithRetryLimit(size, data, current_write_retry_count());
}

void posix_file_t::WriteWithRetryLimit(size_t size, const void* data, uint32_t retry_limit) {
  if (m_perf_flags.write) {
    CountForPerfFlush();
    perf::WriteEvent(kEvtWriteEnter, m_fd, static_cast<int>(size));
  }
  const char* next = static_cast<const char*>(data);
  size_t remaining = size;
  uint32_t retries = 0;
  while (remaining > 0) {
    const ssize_t count = call_write(m_fd, next, remaining);
    const int error = errno;
    if (count > 0) {
      next += count;
      remaining -= static_cast<size_t>(count);
      if (m_tracked_pos != -1) m_tracked_pos += count;
      continue;
    }
    if (count == 0) {
      m_tracked_pos = -1;
      throw exc::runtime_exc_t("POSIX: write returned 0. File: [{}].", m_path.get_utf8());
    }
    if (error == EINTR) continue;
    if (error == EIO && m_tracked_pos != -1 && ++retries <= retry_limit) {
      // The failed write may have moved the descriptor; rewrite from where this object knows it stands.
      if (::lseek(m_fd, m_tracked_pos, SEEK_SET) == m_tracked_pos) {
        util::sleep_ms(kEioRetryPauseMs);
        continue;
      }
    }
    m_tracked_pos = -1;
    throw errno_exc_t("POSIX: Failed to write data to the file [%1].", m_path.get_utf8(), error);
  }
  if (m_perf_flags.write) perf::WriteEvent(kEvtWriteExit, m_fd);
}

size_t posix_file_t::Read(void* buffer, size_t size) {
  if (m_perf_flags.read) {
    CountForPerfFlush();
    perf::WriteEvent(kEvtReadEnter, m_fd, static_cast<int>(size));
  }
  char* next = static_cast<char*>(buffer);
  size_t total = 0;
  while (total < size) {
    const ssize_t count = ::read(m_fd, next, size - total);
    if (count > 0) {
      next += count;
      total += static_cast<size_t>(count);
      if (m_tracked_pos != -1) m_tracked_pos += count;
      continue;
    }
    if (count == 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (m_tracking) m_tracked_pos = position;
    logging::default_section().error(
        util::format_message("POSIX: Failed to read data. Offset [%1]. Required size [%2].",
                             static_cast<int64_t>(position), static_cast<uint64_t>(size - total)));
    throw errno_exc_t("POSIX: Failed to read data from the file [%1].", m_path.get_utf8(), error);
  }
  if (m_perf_flags.read) perf::WriteEvent(kEvtReadExit, m_fd);
  return total;
}

void posix_file_t::ReadAt(void* buffer, size_t size, uint64_t offset, IReadCompletionHandler& handler) {
  size_t count = 0;
  try {
    seek_from_begin(static_cast<int64_t>(offset));
    count = Read(buffer, size);
  } catch (const std::exception& e) {
    handler.OnReadFailed(e);
    return;
  }
  handler.OnReadCompleted(count);
}

// ---- positioning and size ----

int64_t posix_file_t::Seek(int64_t offset, int whence, bool with_events) {
  const bool events = with_events && m_perf_flags.seek;
  if (events) perf::WriteEvent(kEvtSeekEnter, m_fd, static_cast<unsigned long>(offset));
  const off_t result = ::lseek(m_fd, offset, whence);
  const int error = errno;
  if (m_tracking) m_tracked_pos = result;
  if (result == -1) {
    throw errno_exc_t(
        "POSIX: Seek operation has failed. File: [%1]. Distance to move: [%2]. Move method: [%3].",
        m_path.get_utf8(), std::to_string(offset), whence_name(whence), error);
  }
  if (events) perf::WriteEvent(kEvtSeekExit, m_fd);
  return result;
}

int64_t posix_file_t::seek_from_begin(int64_t offset) { return Seek(offset, SEEK_SET, true); }

int64_t posix_file_t::seek_from_current(int64_t offset) { return Seek(offset, SEEK_CUR, true); }

int64_t posix_file_t::seek_from_end(int64_t offset) { return Seek(offset, SEEK_END, true); }

int64_t posix_file_t::tell() { return Seek(0, SEEK_CUR, false); }

void posix_file_t::set_size(uint64_t size) {
  if (m_perf_flags.set_size) perf::WriteEvent(kEvtSetSizeEnter, m_fd, static_cast<unsigned long>(size));
  if (::ftruncate(m_fd, static_cast<off_t>(size)) == -1) {
    const int error = errno;
    throw errno_exc_t("set_size failed. File: [%1]. New size: [%2]", m_path.get_utf8(), std::to_string(size),
                      error);
  }
  if (m_perf_flags.set_size) perf::WriteEvent(kEvtSetSizeExit, m_fd);
}

void posix_file_t::flush() {
  if (m_perf_flags.flush) perf::WriteEvent(kEvtFlushEnter, m_fd);
  const int result = ::fsync(m_fd);
  const int error = errno;
  if (m_perf_flags.flush) perf::WriteEvent(kEvtFlushExit, m_fd);
  if (result == -1)
    throw errno_exc_t("POSIX: Failed to flush file buffers. File: [%1].", m_path.get_utf8(), error);
}

void posix_file_t::close() {
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) == -1) {
    const int error = errno;
    throw errno_exc_t("POSIX: Failed to close file. File: [%1].", m_path.get_utf8(), error);
  }
}

void posix_file_t::Preallocate(uint64_t size) {
  logging::trace_t trace(logging::default_section(),
                         util::format_message("Preallocating [%2] bytes for the file [%1].",
                                              std::string(m_path.get_utf8()), std::to_string(size)));
  try {
    if (::fallocate(m_fd, 0, 0, static_cast<off_t>(size)) == -1 &&
        ::ftruncate(m_fd, static_cast<off_t>(size)) == -1) {
      const int error = errno;
      throw errno_exc_t("ftruncate64() has failed.", error);
    }
    trace.succeeded();
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt2("Unable to preallocate [%2] bytes for the file [%1].", m_path.get_utf8(),
                                   std::to_string(size), e);
  }
}

void posix_file_t::CloneRange(uint64_t target_offset, const posix_file_ptr_t& source, uint64_t source_offset,
                              uint64_t length) {
  if (m_perf_flags.range) {
    const perf::CPerfEventArg source_fd(source->get_fd()), target_fd(m_fd);
    const perf::CPerfEventArg from(static_cast<unsigned long>(source_offset));
    const perf::CPerfEventArg to(static_cast<unsigned long>(target_offset));
    const perf::CPerfEventArg bytes(static_cast<unsigned long>(length));
    perf::WriteEvent(kEvtCloneEnter,
                     std::vector<const perf::CPerfEventArg*>{&source_fd, &target_fd, &from, &to, &bytes});
  }
  clone_file_extent(m_fd, target_offset, source->get_fd(), source_offset, length);
  if (m_perf_flags.range) perf::WriteEvent(kEvtCloneExit, m_fd);
}

int posix_file_t::get_fd() const { return m_fd; }

const util::str_t& posix_file_t::get_path() const { return m_path; }

bool posix_file_t::is_direct() const { return m_direct; }

void posix_file_t::disable_workload_counters() { m_workload = false; }

// ---- path helpers ----

std::string posix_file_t::GetRealPath(const std::string& path) {
  try {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
      const int error = errno;
      throw errno_exc_t("realpath(%1) has failed.", path, error);
    }
    return std::string(resolved.get());
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Unable to get symbolic link real path, Link: [%1].", path, e);
  }
}

util::str_t posix_file_t::GetRealPath(const util::str_t& path) {
  return util::str_t(GetRealPath(path.get_utf8()));
}

std::wstring posix_file_t::GetRealPath(const std::wstring& path) {
  return to_wide(GetRealPath(util::str_t(path).get_utf8()));
}

std::string posix_file_t::ReadLink(const std::string& path) {
  size_t size = 256;
  for (int attempt = 0; attempt < 8; ++attempt, size *= 2) {
    std::vector<char> buffer(size, '\0');
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length == -1) {
      const int error = errno;
      throw errno_exc_t("readlink(%1) has failed.", path, error);
    }
    if (static_cast<size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<size_t>(length));
  }
  throw exc::runtime_exc_t("Unable to get symbolic link target path. Link: [%1].", path);
}

util::str_t posix_file_t::ReadLink(const util::str_t& path) { return util::str_t(ReadLink(path.get_utf8())); }

std::wstring posix_file_t::ReadLink(const std::wstring& path) {
  return to_wide(ReadLink(util::str_t(path).get_utf8()));
}

void posix_file_t::Stat(const std::string& path, struct stat& out) {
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
  return info.st_mode & 07777;
}

void posix_file_t::GetLinkOwner(const std::string& path, bool& is_link, uid_t& uid, gid_t& gid) {
  struct stat info;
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
  if (::ftruncate(fd, static_cast<off_t>(size)) == -1) {
    const int error = errno;
    throw errno_exc_t("ftruncate64() has failed.", error);
  }
}

}  // namespace posix

namespace util {

std::wstring fs_get_volume_path_by_path(const std::wstring&) {
  throw exc::runtime_exc_t("wstr fs_get_volume_path_by_path( const wstr& path ): Not implemented in Linux");
}

}  // namespace util
