/*
 * Buffers performance records in memory and appends them to one log file, creating and checking
 * its folder chain first. The constructor splits the path into directory, base name and extension,
 * checks the folders and sizes the buffer. Write stamps each record and copies header and payload
 * into the buffer, flushing first when the record would not fit. Every flush checks the folders
 * again, opens the file, appends the used part of the buffer and resets it. The recursive mutex
 * lets Write call FlushLocked while already holding the lock.
 */
#include "perflog/perf_log_writer.h"

#include <time.h>

#include <cstring>
#include <exception>

#include "base/process_clock.h"
#include "fs/path_text.h"
#include "fs/path_utils.h"
#include "logfile/fallback_folder_check.h"
#include "logfile/posix_log_file.h"
#include "logging/standard_sections.h"
#include "perf/perf_record_header.h"
#include "posix/posix_file.h"
#include "text/format_message.h"

namespace perf {

namespace {

const mode_t kFolderMode = 0700;
const mode_t kFileMode = 0600;

// Nanoseconds since an unspecified start: tv_sec 2 and tv_nsec 5 give 2000000005.
uint64_t monotonic_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// The folders that must pass the check before the writer uses `directory` (which ends in "/"), outermost
// first: the folder itself and, for a folder under /tmp/OskelBackup/, every folder from
// /tmp/OskelBackup down.
std::vector<std::string> folders_to_check(const std::string& directory) {
  // The trailing "/" is cut, except for the root "/", which would otherwise become empty.
  const std::string folder = directory.size() > 1 ? directory.substr(0, directory.size() - 1) : directory;
  const std::string backup = posix::GetBackupTempPath(std::string());
  // A directory shorter than the backup path compares unequal here, so it gets only its own
  // folder.
  if (directory.compare(0, backup.size(), backup) != 0) return {folder};
  std::vector<std::string> folders;
  // Starts at the backup path's last "/". If that path is "/tmp/OskelBackup/", then
  // "/tmp/OskelBackup/PerfData/" yields "/tmp/OskelBackup" (slash 16) and
  // "/tmp/OskelBackup/PerfData" (slash 25). The search then reaches npos and the loop stops.
  for (std::string::size_type slash = backup.size() - 1;
       slash != std::string::npos && slash < directory.size(); slash = directory.find('/', slash + 1)) {
    folders.push_back(directory.substr(0, slash));
  }
  return folders;
}

}  // namespace

CPerfLogWriter::CPerfLogWriter(const std::string& path, uint64_t buffer_size) : m_used(0), m_disabled(false) {
  std::string directory, name;
  util::fs_split_path(path, directory, name);
  // fs_split_path gives the directory without its trailing slash, so one is added here for
  // BuildPath.
  if (!directory.empty()) {
    m_directory = directory + "/";
  } else if (!path.empty() && path[0] == '/') {
    // "/x.bin" lies in the root directory, not in the current one.
    m_directory = "/";
  }
  if (!m_directory.empty()) PrepareDirectory();

  // The last dot splits the name: "a.b.bin" gives base "a.b" and extension "bin"; ".rc" gives an
  // empty base.
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos) {
    m_base_name = name;
  } else {
    m_base_name = name.substr(0, dot);
    m_extension = name.substr(dot + 1);
  }
  m_path = BuildPath();
  logging::default_section().info(util::format_message("Performance logger path: [%1]", m_path));
  // With a buffer no larger than the header size, Write drops every record.
  m_buffer.resize(buffer_size);
}

CPerfLogWriter::~CPerfLogWriter() {
  try {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Unlike Flush, an empty buffer does not touch the file here, so no empty log is created.
    if (m_used != 0) FlushLocked();
  } catch (const std::exception&) {
    // Nothing can be reported from here.
  }
}

std::string CPerfLogWriter::BuildPath() const {
  std::string path = m_directory + m_base_name;
  if (!m_extension.empty()) path += "." + m_extension;
  return path;
}

bool CPerfLogWriter::IsDisabled() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_disabled;
}

void CPerfLogWriter::PrepareDirectory() const {
  // Each folder of the chain is checked before anything is made inside it.
  const std::vector<std::string> folders = folders_to_check(m_directory);
  for (size_t i = 0; i < folders.size(); ++i) {
    CPathUtils::CreateDirectory(folders[i], i == 0, kFolderMode);
    logging::receiver::check_fallback_folder(folders[i]);
  }
}

void CPerfLogWriter::Write(int id, uint64_t length, const void* payload) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (m_disabled) return;
  SPerfRecordHeader header;
  header.time = monotonic_now();
  header.id = id;
  header.thread = util::get_current_thread_id();

  const uint64_t size = m_buffer.size();
  // The header keeps the length in 32 bits.
  if (length > UINT32_MAX || length > size || size - length < kPerfRecordHeaderSize) return;
  header.length = static_cast<uint32_t>(length);
  const uint64_t record = length + kPerfRecordHeaderSize;
  if (record > size - m_used) {
    // After a flush m_used is 0, so the record fits by the check above.
    FlushLocked();
    // The flush may have disabled the writer, and then m_used is 0 with nothing written.
    if (m_disabled) return;
  }
  char* out = m_buffer.data() + m_used;
  EncodeRecordHeader(header, out);
  if (length != 0) std::memcpy(out + kPerfRecordHeaderSize, payload, length);
  m_used += record;
}

void CPerfLogWriter::Flush() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  FlushLocked();
}

void CPerfLogWriter::FlushLocked() {
  if (m_disabled) return;
  if (m_path.empty()) {
    logging::default_section().error("Performance logger filepath is empty");
    m_disabled = true;
    return;
  }
  if (!m_directory.empty()) {
    try {
      // The folders are checked again on every flush because they may have changed since
      // construction.
      PrepareDirectory();
    } catch (const std::exception& e) {
      // Nothing is written into a folder that could not be made or checked.
      logging::default_section().error_with_exception("Performance logger failed to create directory", e);
      m_disabled = true;
      // The buffered records are dropped along with the writer.
      m_used = 0;
      return;
    }
  }
  try {
    posix::file_open_params_t params;
    // The file is created if missing and kept if present; the seek to the end then makes the write
    // an append.
    params.disposition = posix::file_open_always;
    params.access = posix::file_access_read | posix::file_access_write;
    // Appending to the log must not emit file events into it.
    params.flags = posix::file_flag_no_perf | posix::file_flag_nofollow;
    const posix::posix_file_ptr_t file = posix::posix_file_t::Open(m_path, params, kFileMode);
    file->seek_from_end(0);
    file->Write(static_cast<size_t>(m_used), m_buffer.data());
    file->flush();
    file->close();
  } catch (const std::exception& e) {
    logging::default_section().error_with_exception(
        "Unable to flush performance log data. Perflog buffer will be erased, data will be lost", e);
  }
  // Reached after success and after a logged failure alike, so a failing file never keeps the
  // buffer full.
  m_used = 0;
}

}  // namespace perf
