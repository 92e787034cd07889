#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <list>
#include <string>

namespace perf {

class CPerfEvent;

// File-I/O statistics of one restore command, gathered from the enter and exit events of file
// operations. Times are record times in nanoseconds ("ticks").
namespace stat {

// A file descriptor and the path its last "CreateOrOpen (exit)" event named.
class CFileStat {
 public:
  explicit CFileStat(int32_t file_id);

  int32_t GetFileId() const { return m_file_id; }
  const std::string& GetPath() const { return m_path; }
  // The event's text argument 1.
  void SetPath(const CPerfEvent& event);

 private:
  int32_t m_file_id;
  std::string m_path;
};

// The operations of one descriptor on one thread. An exit is paired with the last enter of its kind;
// the interval counts only when the exit is later than the enter. Every action stamps the first and
// last time; an event earlier than the last one adds the step back to the backward correction.
class CFilePerThreadStat {
 public:
  static const uint64_t kUnset = ~uint64_t(0);

  CFilePerThreadStat(int32_t file_id, int32_t thread);

  void EnterSeek(const boost::shared_ptr<CPerfEvent>& event);
  void ExitSeek(const CPerfEvent& event);
  void EnterRead(const boost::shared_ptr<CPerfEvent>& event);
  // Also adds the enter's byte count (its 32-bit argument 1, taken unsigned), whatever the times.
  void ExitRead(const CPerfEvent& event);
  void EnterWrite(const boost::shared_ptr<CPerfEvent>& event);
  void ExitWrite(const CPerfEvent& event);
  void EnterPreallocate(const boost::shared_ptr<CPerfEvent>& event);
  void ExitPreallocate(const CPerfEvent& event);
  // Flush events: the first and last time only.
  void TimesOnly(const CPerfEvent& event);

  int32_t GetFileId() const { return m_file_id; }
  int32_t GetThread() const { return m_thread; }
  uint64_t GetFirstTime() const { return m_first_time; }
  uint64_t GetLastTime() const { return m_last_time; }
  // The first time less the backward correction.
  uint64_t GetAdjustedStart() const { return m_first_time - m_backward_correction; }
  uint64_t GetSeekTime() const { return m_seek_time; }
  uint64_t GetReadTime() const { return m_read_time; }
  uint64_t GetWriteTime() const { return m_write_time; }
  uint64_t GetPreallocateTime() const { return m_preallocate_time; }
  uint64_t GetBytesRead() const { return m_bytes_read; }
  uint64_t GetBackwardCorrection() const { return m_backward_correction; }

 private:
  void Begin(const CPerfEvent& event);
  void End(const CPerfEvent& event);
  // Adds the time from the pending enter to `exit` when the exit is later, then forgets the enter.
  void Close(boost::shared_ptr<CPerfEvent>& pending, const CPerfEvent& exit, uint64_t& sum);

  int32_t m_file_id;
  int32_t m_thread;
  uint64_t m_first_time;
  uint64_t m_last_time;
  uint64_t m_seek_time;
  uint64_t m_read_time;
  uint64_t m_write_time;
  uint64_t m_preallocate_time;
  uint64_t m_bytes_read;
  uint64_t m_backward_correction;
  boost::shared_ptr<CPerfEvent> m_pending_seek;
  boost::shared_ptr<CPerfEvent> m_pending_read;
  boost::shared_ptr<CPerfEvent> m_pending_write;
  boost::shared_ptr<CPerfEvent> m_pending_preallocate;
};

// The statistics of one restore command, each list in order of first appearance.
class CFileStatCollector {
 public:
  // Dispatches a file event to the statistic of (its 32-bit argument 0, its thread); other events
  // are ignored. A missing argument throws.
  void Process(const boost::shared_ptr<CPerfEvent>& event);

  // Empty when the descriptor was never opened.
  boost::shared_ptr<CFileStat> FindFile(int32_t file_id) const;
  std::list<boost::shared_ptr<CFilePerThreadStat>> GetThreadStats(int32_t thread) const;

  boost::shared_ptr<CFileStat> GetOrCreateFile(int32_t file_id);
  boost::shared_ptr<CFilePerThreadStat> GetOrCreateThreadStat(int32_t file_id, int32_t thread);

 private:
  std::list<boost::shared_ptr<CFileStat>> m_files;
  std::list<boost::shared_ptr<CFilePerThreadStat>> m_thread_stats;
};

}  // namespace stat
}  // namespace perf
