#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "logging/log_file.h"
#include "posix/posix_file.h"

namespace posix {

// The log file that one process at a time may hold: opened in append mode, locked exclusively and
// without waiting, written one record per write call. Another process that finds it locked gets
// exc::file_locked_exc_t and the log steps to another name. The lock is an advisory record lock: it
// belongs to the process and ends with the last descriptor of the file.
class posix_log_file_t : public logging::receiver::log_file_t {
 public:
  // A file this constructor creates ends with mode 0664 whatever the creation mask.
  posix_log_file_t(const std::string& path, file_open_params_t params);
  // Open always, read and write, append, never following a symbolic link at the path.
  explicit posix_log_file_t(const std::string& path);
  ~posix_log_file_t() override;

  void write(const std::string& text) override;
  // Several records with one write call, so a crash loses none that the log has handed over.
  void write_records(const std::string* records, std::size_t count, std::size_t& written) override;
  std::string path() const override;
  std::string terminator() const override;
  uint64_t size() const override;
  // Copies the file into the writer, finishes the archive and only then truncates the file, so a
  // failure leaves the log's content in place.
  void compress_to(const boost::shared_ptr<util::zip_writer_t>& writer) override;

 private:
  posix_file_ptr_t m_file;
  // The records of one write_records call, end to end; kept for the next call.
  std::string m_records;
};

// The fallback place of a log file that cannot be created at its own place: "/tmp/OskelBackup/"
// followed by the file name alone. False, with `out` untouched, for a bare file name.
bool GetAlternativeLogPath(const std::string& path, std::string& out);
// "/tmp/OskelBackup/" followed by `relative`, joined as text.
std::string GetBackupTempPath(const std::string& relative);
// "AgentMaxLogSize" and, only when that was found, "AgentMaxLogCount" from "/etc/OskelAgentConfig";
// a value is stored only when its key was read. True only when both were.
bool ReadAgentLogLimits(uint64_t& size, uint32_t& count);

namespace detail {
bool ReadAgentLogLimits(const std::string& options_path, uint64_t& size, uint32_t& count);
}  // namespace detail

}  // namespace posix
