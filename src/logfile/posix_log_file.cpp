/*
 * Implements the file receiver of the process log over a POSIX file. It opens the file with a
 * fixed mode and holds an exclusive, non-blocking lock for the receiver's lifetime. It appends
 * single or batched records, and for rotation it compresses the whole content into an archive
 * writer before truncating. The file also supplies the fallback-path helpers and the reader for
 * the rotation limits in the agent's options file, which log_limits_t and the receiver factories
 * call.
 */
#include "logfile/posix_log_file.h"

#include <sys/stat.h>

#include <boost/filesystem/path.hpp>

#include <cerrno>
#include <exception>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/file_locked_exc.h"
#include "exc/rethrow.h"
#include "io/zip_writer.h"
#include "options/registry_key.h"
#include "posix/flock.h"
#include "text/system_root.h"

namespace posix {

namespace {

const mode_t kLogFileMode = 0664;
const size_t kCompressBlockSize = 1048576;
const int kLockExclusiveNoWait = 6;
const int kUnlock = 8;

file_open_params_t default_log_params() {
  file_open_params_t params;
  params.disposition = file_open_always;
  params.access = file_access_read | file_access_write;
  params.share = 1;
  params.flags = file_flag_append | file_flag_nofollow;
  params.preallocation = 0;
  return params;
}

// These are the dispositions that may create the file; only they go through the create-then-open
// loop below.
bool is_creating(int32_t disposition) {
  return disposition == file_create_new || disposition == file_create_always ||
         disposition == file_open_always;
}

// Opens the log; a file that this open creates is set to 0664 through its descriptor, so that the
// creation mask cannot take the group's write right away.
posix_file_ptr_t open_log(const std::string& path, const file_open_params_t& params) {
  // A disposition that never creates is opened directly; no mode change is needed, since this open
  // cannot make a new file.
  if (!is_creating(params.disposition)) return posix_file_t::Open(path, params, kLogFileMode);
  // The loop retries until one open succeeds. An exclusive create tells whether this call made the
  // file and so must set its mode; otherwise the existing file is opened, and a removal between
  // the two opens starts over.
  for (;;) {
    file_open_params_t create_new = params;
    create_new.disposition = file_create_new;
    try {
      posix_file_ptr_t file = posix_file_t::Open(path, create_new, kLogFileMode);
      if (::fchmod(file->get_fd(), kLogFileMode) == -1) {
        const int error = errno;
        throw errno_exc_t("Failed to set permissions. File: [%1].", path, error);
      }
      return file;
    } catch (const errno_exc_t& e) {
      // EEXIST is the only failure that falls through, and only when the caller allowed an
      // existing file.
      if (e.GetErrno() != EEXIST || params.disposition == file_create_new) throw;
    }
    file_open_params_t existing = params;
    // create_always becomes truncating the existing file; open_always opens it unchanged.
    existing.disposition =
        params.disposition == file_create_always ? file_truncate_existing : file_open_existing;
    try {
      return posix_file_t::Open(path, existing, kLogFileMode);
    } catch (const errno_exc_t& e) {
      // Removed between the two opens: create it after all.
      if (e.GetErrno() != ENOENT) throw;
    }
  }
}

}  // namespace

posix_log_file_t::posix_log_file_t(const std::string& path, file_open_params_t params) : log_file_t(path) {
  m_file = open_log(path, params);
  // A lock held by another process throws file_locked_exc_t, which open_locked_log_file takes as
  // its cue to try the next numbered name.
  if (posix::flock(m_file->get_fd(), kLockExclusiveNoWait) == -1) {
    const int error = errno;
    // The file is closed at once so the failed receiver keeps no descriptor.
    m_file.reset();
    // fcntl reports a lock held elsewhere as EAGAIN or EACCES.
    if (error == EAGAIN || error == EACCES) throw exc::file_locked_exc_t(path);
    throw errno_exc_t("Failed to lock file [%1].", path, error);
  }
  m_file->disable_workload_counters();
  // The position is set to the end, so the first write follows the existing content.
  m_file->seek_from_end(0);
}

posix_log_file_t::posix_log_file_t(const std::string& path) : posix_log_file_t(path, default_log_params()) {}

posix_log_file_t::~posix_log_file_t() {
  // A failed unlock is dropped: releasing the file closes its descriptor, which ends the lock anyway.
  if (m_file) (void)posix::flock(m_file->get_fd(), kUnlock);
}

void posix_log_file_t::write(const std::string& text) {
  m_file->Write(text.size(), text.data());
  if (m_sync) m_file->flush();
}

void posix_log_file_t::write_records(const std::string* records, std::size_t count, std::size_t& written) {
  written = 0;
  // A single record goes through write, which does its own flush.
  if (count == 1) {
    write(records[0]);
    written = 1;
    return;
  }
  m_records.clear();
  // The batch is joined in a reused member buffer so that it goes out in one write call.
  for (std::size_t i = 0; i < count; ++i) m_records += records[i];
  std::size_t bytes = 0;
  try {
    m_file->WriteCounted(m_records.size(), m_records.data(), bytes);
  } catch (const std::exception&) {
    // The records that went out whole before the failure count as written.
    std::size_t end = 0;
    while (written < count && end + records[written].size() <= bytes) end += records[written++].size();
    throw;
  }
  if (m_sync) m_file->flush();
  written = count;
}

std::string posix_log_file_t::path() const { return m_file->GetPath(); }

std::string posix_log_file_t::terminator() const { return m_terminator; }

uint64_t posix_log_file_t::size() const { return m_file->GetSize(); }

void posix_log_file_t::compress_to(const boost::shared_ptr<util::zip_writer_t>& writer) {
  try {
    // Reading starts from the beginning, whatever the current append position is.
    m_file->seek_from_begin(0);
    std::vector<char> buffer(kCompressBlockSize, '\0');
    for (;;) {
      const size_t count = m_file->Read(buffer.data(), buffer.size());
      if (count == 0) break;
      // Blocks are at most 1048576 bytes, so the int cast cannot overflow.
      writer->add_data(buffer.data(), static_cast<int>(count));
    }
    writer->finish();
    // The log is truncated only after the archive is finished, so an earlier failure leaves its
    // content in place.
    m_file->set_size(0);
    m_file->seek_from_begin(0);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Cannot compress log file. Log: [%1].", m_file->GetPath(), e);
  }
}

bool GetAlternativeLogPath(const std::string& path, std::string& out) {
  const boost::filesystem::path value(path);
  // Only the file name is kept and placed under the backup folder; a path with no folder part gets
  // no fallback.
  if (value.parent_path().empty()) return false;
  out = GetBackupTempPath(value.filename().string());
  return true;
}

std::string GetBackupTempPath(const std::string& relative) {
  return util::system_path("/tmp/OskelBackup/") + relative;
}

bool ReadAgentLogLimits(uint64_t& size, uint32_t& count) {
  return detail::ReadAgentLogLimits(util::system_path("/etc/OskelAgentConfig"), size, count);
}

namespace detail {

bool ReadAgentLogLimits(const std::string& options_path, uint64_t& size, uint32_t& count) {
  const lin::registry_key_t key(options_path);
  int64_t max_size = 0;
  if (!key.GetInt64(L"AgentMaxLogSize", max_size)) return false;
  // The size is stored before the count is read, so a missing count returns false with the size
  // already replaced.
  size = static_cast<uint64_t>(max_size);
  int32_t max_count = 0;
  if (!key.GetInt32(L"AgentMaxLogCount", max_count)) return false;
  // A negative count wraps to a large unsigned value, which the caller's cap of 1000 then catches.
  count = static_cast<uint32_t>(max_count);
  return true;
}

}  // namespace detail

}  // namespace posix
