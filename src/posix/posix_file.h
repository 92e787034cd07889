#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <exception>
#include <string>

#include "io/io_file.h"
#include "perf/file_io_perf_flags.h"
#include "text/str.h"

namespace posix {

class posix_file_t;
typedef boost::shared_ptr<posix_file_t> posix_file_ptr_t;
typedef uint64_t stream_size_t;
typedef uint64_t stream_pos_t;

// Dispositions of file_open_params_t; any value other than these opens an existing file.
enum : int32_t {
  file_create_new = 1,
  file_create_always = 2,
  file_open_always = 4,
  file_open_existing = 8,
  file_truncate_existing = 16,
};

// Access bits of file_open_params_t; without the write bit the file is opened read-only.
enum : int32_t {
  file_access_read = 2,
  file_access_write = 4,
};

// Flags of file_open_params_t.
enum : int32_t {
  file_flag_untracked = 0x1,
  file_flag_no_perf = 0x2,
  file_flag_direct = 0x8,  // not available here: warned about and dropped
  file_flag_append = 0x400,
  file_flag_sync = 0x800,
  file_flag_nofollow = 0x1000,
  file_flag_skip_access_check = 0x2000,
};

struct file_open_params_t {
  int32_t disposition = file_open_existing;
  int32_t access = 0;
  int32_t share = 0;  // accepted, not used on this platform
  int32_t flags = 0;
  uint64_t preallocation = 0;
};

// Receives the outcome of posix_file_t::ReadAt.
class IReadCompletionHandler {
 public:
  virtual ~IReadCompletionHandler() = default;
  virtual void OnReadCompleted(size_t count) = 0;
  virtual void OnReadFailed(const std::exception& error) = 0;
};

// The file over a POSIX descriptor behind every file the library opens. Every open operation first
// asks the files-access check (fs/files_access_check.h) whether the path may be touched (Attach and
// flag 0x2000 excepted), adds
// O_LARGEFILE, and creates files with mode 0666 before the creation mask unless told otherwise.
//
// Reads, writes and seeks take no lock: one file must not be used from two threads at once.
class posix_file_t : public IIoFile {
 public:
  // The default of PosixFileWriteRetryCount, how often a write that failed with EIO is retried.
  static constexpr uint32_t kDefaultWriteRetryCount = 0;
  // Where writes take PosixFileWriteRetryCount from. The agent options sit above this layer; their
  // object fills the hook when it is made, and until then writes use the default.
  static void SetWriteRetryCountSource(uint32_t (*source)());

  static posix_file_ptr_t Open(const util::str_t& path, file_open_params_t params, mode_t mode);
  static posix_file_ptr_t Open(const std::string& path, file_open_params_t params, mode_t mode);
  static posix_file_ptr_t Open(const std::wstring& path, file_open_params_t params, mode_t mode);
  static posix_file_ptr_t OpenOrCreate(const util::str_t& path, bool no_perf, mode_t mode);
  static posix_file_ptr_t OpenOrCreate(const std::string& path, bool no_perf, mode_t mode);
  static posix_file_ptr_t OpenOrCreate(const std::wstring& path, bool no_perf, mode_t mode);
  static posix_file_ptr_t OpenOrCreate4Append(const util::str_t& path, bool no_perf);
  static posix_file_ptr_t OpenOrCreate4Append(const std::string& path, bool no_perf);
  static posix_file_ptr_t OpenOrCreate4Append(const std::wstring& path, bool no_perf);
  static posix_file_ptr_t Open4ReadWrite(const util::str_t& path, bool share, bool untracked);
  static posix_file_ptr_t Open4ReadWrite(const std::string& path, bool share, bool untracked);
  static posix_file_ptr_t Open4ReadWrite(const std::wstring& path, bool share, bool untracked);
  static posix_file_ptr_t Open4Write(const std::string& path);
  static posix_file_ptr_t Open4Read(const util::str_t& path, bool share, bool untracked);
  static posix_file_ptr_t Open4Read(const std::string& path, bool share, bool untracked);
  static posix_file_ptr_t Open4Read(const std::wstring& path, bool share, bool untracked);
  static posix_file_ptr_t OpenExisting(const util::str_t& path, bool read_only, bool untracked);
  static posix_file_ptr_t OpenExisting(const std::string& path, bool read_only, bool untracked);
  static posix_file_ptr_t OpenExisting(const std::wstring& path, bool read_only, bool untracked);
  // Never truncates an existing file; preallocates when asked, then seeks to 0.
  static posix_file_ptr_t Create(const util::str_t& path, uint64_t preallocation);
  static posix_file_ptr_t Create(const std::string& path, uint64_t preallocation);
  static posix_file_ptr_t Create(const std::wstring& path, uint64_t preallocation);
  static posix_file_ptr_t CreateWithoutCache(const util::str_t& path, uint64_t preallocation);
  static posix_file_ptr_t CreateWithoutCache(const std::string& path, uint64_t preallocation);
  static posix_file_ptr_t CreateWithoutCache(const std::wstring& path, uint64_t preallocation);
  // Wraps a descriptor that is already open; the file owns it from then on.
  static posix_file_ptr_t Attach(int fd, const util::str_t& path, bool untracked, bool no_perf);

  // Not available on this platform: each throws exc::runtime_exc_t.
  static posix_file_ptr_t OpenOrCreate4WriteWithoutCache(const util::str_t& path);
  static posix_file_ptr_t Open4ReadWithoutCache(const util::str_t& path, bool bNoShareWrite);
  static posix_file_ptr_t Open4WriteWithoutCache(const util::str_t& path);
  static posix_file_ptr_t SparseFileCreate(const util::str_t& path, stream_size_t zeroesSize);
  static void SparseFileSetZeroData(posix_file_ptr_t handle, stream_pos_t offset, stream_size_t length);
  static posix_file_ptr_t Open4WriteSync(const util::str_t& path);

  // Closes the descriptor unless it is -1 or 0; errors of close are ignored.
  ~posix_file_t() override;
  posix_file_t(const posix_file_t&) = delete;
  posix_file_t& operator=(const posix_file_t&) = delete;

  const std::string& GetPath() const override;
  uint64_t GetSize() const override;
  // EINTR is always retried; EIO is retried, from the tracked position after a 300 ms pause, as often
  // as the agent option PosixFileWriteRetryCount allows, and only while the position is known.
  void Write(size_t size, const void* data) override;
  // Write, counting the bytes that went out in `written`, also when it raises: a caller that wrote
  // several records at once can tell which of them are whole.
  void WriteCounted(size_t size, const void* data, size_t& written);
  // Reads until `size` bytes or the end of the file.
  size_t Read(void* buffer, size_t size) override;
  void ReadAt(void* buffer, size_t size, uint64_t offset, IReadCompletionHandler& handler);

  int64_t seek_from_begin(int64_t offset);
  int64_t seek_from_current(int64_t offset);
  int64_t seek_from_end(int64_t offset);
  int64_t tell();
  // The position does not move.
  void set_size(uint64_t size);
  void flush();
  void close();
  // Reserves `size` bytes for the file, falling back to extending it to that size.
  void Preallocate(uint64_t size);
  void CloneRange(uint64_t target_offset, const posix_file_ptr_t& source, uint64_t source_offset,
                  uint64_t length);

  int get_fd() const;
  const util::str_t& get_path() const;
  bool is_direct() const;
  void disable_workload_counters();

  static util::str_t GetRealPath(const util::str_t& path);
  static std::string GetRealPath(const std::string& path);
  static std::wstring GetRealPath(const std::wstring& path);
  static util::str_t ReadLink(const util::str_t& path);
  static std::string ReadLink(const std::string& path);
  static std::wstring ReadLink(const std::wstring& path);
  static void Stat(const std::string& path, struct stat& out);
  static uid_t GetOwnerUid(const std::string& path);
  static gid_t GetOwnerGid(const std::string& path);
  // The mode's low twelve bits.
  static mode_t GetPermissions(const std::string& path);
  // From lstat: a link's own owner.
  static void GetLinkOwner(const std::string& path, bool& is_link, uid_t& uid, gid_t& gid);
  static bool IsSymbolicLink(const std::string& path);
  // lchown: a link itself, not its target.
  static void SetOwner(const std::string& path, uid_t uid, gid_t gid);
  static void SetPermissions(const std::string& path, mode_t mode);
  static void Truncate(int fd, uint64_t size);

 private:
  friend class posix_file_test_peer;

  posix_file_t(int fd, const util::str_t& path, bool untracked, bool no_perf, bool tracking_asked);
  static posix_file_ptr_t Wrap(int fd, const util::str_t& path, bool untracked, bool no_perf,
                               bool tracking_asked, bool close_on_failure);
  static posix_file_ptr_t CreateImpl(const util::str_t& path, uint64_t preallocation, bool truncate);

  void WriteWithRetryLimit(size_t size, const void* data, uint32_t retry_limit, size_t* written = nullptr);
  int64_t Seek(int64_t offset, int whence, bool with_events);
  void CountForPerfFlush();

  int m_fd;
  util::str_t m_path;
  CFileIoPerfFlags m_perf_flags;
  int32_t m_perf_counter;
  boost::mutex m_counter_mutex;
  int64_t m_tracked_pos;
  bool m_untracked;
  bool m_direct;
  bool m_workload;
  bool m_tracking;
};

// Throws errno_exc_t built from the current errno alone.
[[noreturn]] void ThrowErrnoExc();

namespace detail {
// Test seam: the system call behind posix_file_t::Write. Returns the previous one; nullptr restores
// write(2).
typedef ssize_t (*write_call_t)(int fd, const void* data, size_t size);
write_call_t set_write_call(write_call_t call);
}  // namespace detail

}  // namespace posix

namespace util {
// Volumes are a Windows notion.
std::wstring fs_get_volume_path_by_path(const std::wstring& path);
}  // namespace util
