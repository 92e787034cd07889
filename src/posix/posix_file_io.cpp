// Reading, writing, positioning and closing of posix_file_t (posix_file.h); opening is in
// posix_file.cpp.
#include "posix/posix_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/thread/locks.hpp>

#include <cerrno>
#include <vector>

#include "base/hook.h"
#include "base/process_clock.h"
#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "perf/perf_events.h"
#include "posix/clone_file_extent.h"
#include "posix/log_error_and_break.h"
#include "text/format_message.h"
#include "workload/workload_counters.h"

namespace posix {

namespace detail {

namespace {
// When this is nullptr, call_write goes straight to write(2); a test installs its own function
// through set_write_call. The pointer is a plain global, read without a lock on every write.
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
  kEvtCloseEnter = 517,
  kEvtCloseExit = 518,
};

const unsigned kEioRetryPauseMs = 300;

ssize_t call_write(int fd, const void* data, size_t size) {
  return detail::g_write_call != nullptr ? detail::g_write_call(fd, data, size) : ::write(fd, data, size);
}

// Filled by SetWriteRetryCountSource. While it is empty, each write falls back to
// kDefaultWriteRetryCount, which is 0, so EIO is not retried at all.
util::hook_t<uint32_t()> g_write_retry_count_source;

uint32_t current_write_retry_count() {
  const auto source = g_write_retry_count_source.get();
  return source != nullptr ? source() : posix_file_t::kDefaultWriteRetryCount;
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

}  // namespace

void posix_file_t::SetWriteRetryCountSource(uint32_t (*source)()) { g_write_retry_count_source.set(source); }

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

// Counts reads and writes toward a flush of the performance events. With MaxRwFlushCntr 3 and the
// counter at 0, calls one to four raise it to 4, and the fifth call flushes and resets it, so a
// flush comes every MaxRwFlushCntr + 2 calls. The mutex guards only this counter, not the file.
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

void posix_file_t::WriteCounted(size_t size, const void* data, size_t& written) {
  written = 0;
  WriteWithRetryLimit(size, data, current_write_retry_count(), &written);
}

// Loops until every byte has gone out, since write(2) may write fewer bytes than asked. Each
// successful chunk advances m_tracked_pos when it is known, and advances *written, so after an
// exception *written tells how much reached the file.
void posix_file_t::WriteWithRetryLimit(size_t size, const void* data, uint32_t retry_limit, size_t* written) {
  if (m_perf_flags.write) {
    CountForPerfFlush();
    perf::WriteEvent(kEvtWriteEnter, m_fd, static_cast<int>(size));
  }
  const char* next = static_cast<const char*>(data);
  size_t remaining = size;
  uint32_t retries = 0;
  while (remaining > 0) {
    if (m_workload) workload::CWorkloadCounters::Instance().BeginWrite();
    const ssize_t count = call_write(m_fd, next, remaining);
    // errno is saved at once, because the workload counters called next may change it.
    const int error = errno;
    if (m_workload) workload::CWorkloadCounters::Instance().EndWrite(count);
    if (count > 0) {
      next += count;
      remaining -= static_cast<size_t>(count);
      if (m_tracked_pos != -1) m_tracked_pos += count;
      if (written != nullptr) *written += static_cast<size_t>(count);
      continue;
    }
    if (count == 0) {
      // A zero return makes no progress and leaves the position untrusted, so the loop stops
      // rather than spin.
      m_tracked_pos = -1;
      const exc::runtime_exc_t failure("POSIX: write returned 0. File: [{}].", m_path.get_utf8());
      log_error_and_break(failure.what());
      throw failure;
    }
    if (error == EINTR) continue;
    // Example: a retry_limit of 2 allows two EIO retries. A third EIO, a position of -1, or an
    // lseek that does not land on m_tracked_pos each falls through to the throw below with the
    // write's errno.
    if (error == EIO && m_tracked_pos != -1 && ++retries <= retry_limit) {
      // The failed write may have moved the descriptor; rewrite from where this object knows it stands.
      if (::lseek(m_fd, m_tracked_pos, SEEK_SET) == m_tracked_pos) {
        util::sleep_ms(kEioRetryPauseMs);
        continue;
      }
    }
    // After any failure the position is unknown. The value -1 stops later EIO retries until a seek
    // sets it again, which happens only when tracking is on.
    m_tracked_pos = -1;
    throw errno_exc_t("POSIX: Failed to write data to the file [%1].", m_path.get_utf8(), error);
  }
  if (m_perf_flags.write) perf::WriteEvent(kEvtWriteExit, m_fd);
}

// Returns fewer than size bytes only at end of file; after a short read(2) the loop reads again.
size_t posix_file_t::Read(void* buffer, size_t size) {
  if (m_perf_flags.read) {
    CountForPerfFlush();
    perf::WriteEvent(kEvtReadEnter, m_fd, static_cast<int>(size));
  }
  char* next = static_cast<char*>(buffer);
  size_t total = 0;
  while (total < size) {
    if (m_workload) workload::CWorkloadCounters::Instance().BeginRead();
    const ssize_t count = ::read(m_fd, next, size - total);
    const int read_error = errno;
    if (m_workload) workload::CWorkloadCounters::Instance().EndRead(count);
    // errno is restored because the workload counters may overwrite it before it is checked below.
    errno = read_error;
    if (count > 0) {
      next += count;
      total += static_cast<size_t>(count);
      if (m_tracked_pos != -1) m_tracked_pos += count;
      continue;
    }
    if (count == 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    // The real position is queried for the log line, and it becomes the tracked position when
    // tracking is on.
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

// Synchronous: seeks to offset, reads, and calls exactly one handler method before returning. A
// failed seek or read reaches OnReadFailed. An exception thrown by OnReadCompleted is not caught
// here and goes to the caller.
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
  // When tracking is on, every seek resets the tracked position, including a failed one. A failure
  // stores -1, which marks the position unknown and disables EIO retries in writes.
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

// tell is lseek(0, SEEK_CUR) without perf events, so it also refreshes the tracked position.
int64_t posix_file_t::tell() { return Seek(0, SEEK_CUR, false); }

// ftruncate both shrinks the file and zero-extends it. The tracked position is left as it is, even
// if it now lies past the end.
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
  // The exit event is written before the error check, so a failed fsync still completes its event
  // pair.
  if (m_perf_flags.flush) perf::WriteEvent(kEvtFlushExit, m_fd);
  if (result == -1)
    throw errno_exc_t("POSIX: Failed to flush file buffers. File: [%1].", m_path.get_utf8(), error);
}

void posix_file_t::close() {
  const int fd = m_fd;
  // The descriptor is marked -1 before close(2), so the destructor skips it even when close fails
  // and throws.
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
    // fallocate with mode 0 from offset 0 reserves blocks and grows the size to at least size.
    // Only if it fails does ftruncate run, which sets the size to exactly size, so the errno
    // reported is that of ftruncate.
    if (::fallocate(m_fd, 0, 0, static_cast<off_t>(size)) == -1 &&
        ::ftruncate(m_fd, static_cast<off_t>(size)) == -1) {
      const int error = errno;
      throw errno_exc_t("ftruncate64() has failed.", error);
    }
    trace.succeeded();
  } catch (const std::exception& e) {
    // The errno_exc_t above, or any other failure, is rethrown under a message naming the file and
    // the size.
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
  // source must not be null, because it is dereferenced here and in the event arguments. The
  // source range is read through its own descriptor.
  clone_file_extent(m_fd, target_offset, source->get_fd(), source_offset, length);
  if (m_perf_flags.range) perf::WriteEvent(kEvtCloneExit, m_fd);
}

int posix_file_t::get_fd() const { return m_fd; }

const util::str_t& posix_file_t::get_path() const { return m_path; }

bool posix_file_t::is_direct() const { return m_direct; }

void posix_file_t::disable_workload_counters() { m_workload = false; }

}  // namespace posix
