#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace perf {

// Collects performance records in a memory buffer of fixed size and appends them to the log file when
// the buffer is full, on Flush and at destruction. Records are never split across flushes. The file
// is opened, appended to, synced and closed in one go at each flush; it is never held open.
//
// The file usually lies in /tmp/OskelBackup/PerfData/, where any local user could have prepared a
// folder or a link for root to write through. So the writer's folder (and each folder from
// /tmp/OskelBackup/ down to it) must be a real directory of the effective user that neither its group
// nor others may write, folders the writer creates are made 0700, and the file is created 0600 and
// never opened through a symbolic link. A path without a directory part names a file in the current
// directory and is taken as it is.
//
// Any thread may write. One recursive mutex serialises writes and flushes; a write that finds the
// buffer full flushes while holding it, so the process log's mutex is taken inside it.
class CPerfLogWriter {
 public:
  // Creates the folder and checks it; a failure propagates. Logs "Performance logger path: [%1]".
  CPerfLogWriter(const std::string& path, uint64_t buffer_size);
  // Flushes what is buffered; a failure is logged, never thrown.
  ~CPerfLogWriter();
  CPerfLogWriter(const CPerfLogWriter&) = delete;
  CPerfLogWriter& operator=(const CPerfLogWriter&) = delete;

  // Stamps the record with CLOCK_MONOTONIC and the calling thread's id and stores it. A record that
  // can never fit the buffer, or that arrives after the writer was disabled, is dropped silently.
  void Write(int id, uint64_t length, const void* payload);
  // Appends the buffered records to the file and empties the buffer, also when appending fails. An
  // empty path or a folder that cannot be made or fails its check disables the writer for good.
  void Flush();

  // The file flushes append to: the directory, the base name and, when not empty, "." and the
  // extension. A name ending in "." loses the dot.
  std::string BuildPath() const;
  const std::string& GetPath() const { return m_path; }
  bool IsDisabled() const;

 private:
  void PrepareDirectory() const;
  void FlushLocked();

  mutable std::recursive_mutex m_mutex;
  uint64_t m_used;
  std::vector<char> m_buffer;
  std::string m_path;
  // Ends in "/"; empty for a bare file name.
  std::string m_directory;
  std::string m_base_name;
  std::string m_extension;
  bool m_disabled;
};

}  // namespace perf
