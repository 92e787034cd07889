/*
 * Builds per-file and per-(file, thread) I/O statistics from a stream of performance events.
 * CFileStatCollector::Process records a path on open exits and routes other recognised events to
 * the CFilePerThreadStat for their descriptor and thread, creating entries on first sight. Each
 * per-thread stat holds the last enter of each kind until an exit pairs with it and adds the
 * interval to that kind's total. Begin and End stamp the first and last times on every event.
 */
#include "perf/file_stat.h"

#include <boost/make_shared.hpp>

#include "perf/perf_event.h"

namespace perf {
namespace stat {

namespace {

// Event ids this collector recognises; Process ignores any id not listed here.
enum : int32_t {
  kSeekEnter = 257,
  kSeekExit = 258,
  kReadEnter = 259,
  kReadExit = 260,
  kWriteEnter = 261,
  kWriteExit = 262,
  kFlushEnter = 263,
  kFlushExit = 264,
  kReadAsyncEnter = 267,
  kReadAsyncExit = 268,
  kReadAsyncError = 269,
  kPreallocateEnter = 272,
  kPreallocateExit = 273,
  kCreateOrOpenExit = 516,
};

}  // namespace

CFileStat::CFileStat(int32_t file_id) : m_file_id(file_id) {}

void CFileStat::SetPath(const CPerfEvent& event) { m_path = event.GetText(1); }

CFilePerThreadStat::CFilePerThreadStat(int32_t file_id, int32_t thread)
    : m_file_id(file_id),
      m_thread(thread),
      m_first_time(kUnset),
      m_last_time(kUnset),
      m_seek_time(0),
      m_read_time(0),
      m_write_time(0),
      m_preallocate_time(0),
      m_bytes_read(0),
      m_backward_correction(0) {}

void CFilePerThreadStat::Begin(const CPerfEvent& event) {
  // kUnset marks that no event has been seen yet, so only the first event sets the first time.
  if (m_first_time == kUnset) m_first_time = event.GetTime();
}

void CFilePerThreadStat::End(const CPerfEvent& event) {
  // Example: a last time of 100 and an event at 80 add 20 to the correction, and the last time
  // becomes 80.
  if (m_last_time != kUnset && m_last_time > event.GetTime())
    m_backward_correction += m_last_time - event.GetTime();
  m_last_time = event.GetTime();
}

void CFilePerThreadStat::Close(boost::shared_ptr<CPerfEvent>& pending, const CPerfEvent& exit,
                               uint64_t& sum) {
  if (!pending) return;
  // Example: an enter at 1000 and an exit at 1500 add 500. An exit at or before its enter adds
  // nothing but still clears the pending enter.
  if (pending->GetTime() < exit.GetTime()) sum += exit.GetTime() - pending->GetTime();
  pending.reset();
}

void CFilePerThreadStat::EnterSeek(const boost::shared_ptr<CPerfEvent>& event) {
  Begin(*event);
  // A second enter before any exit replaces the first, which is then dropped without adding time.
  m_pending_seek = event;
  End(*event);
}

void CFilePerThreadStat::ExitSeek(const CPerfEvent& event) {
  Begin(event);
  Close(m_pending_seek, event, m_seek_time);
  End(event);
}

void CFilePerThreadStat::EnterRead(const boost::shared_ptr<CPerfEvent>& event) {
  Begin(*event);
  m_pending_read = event;
  End(*event);
}

void CFilePerThreadStat::ExitRead(const CPerfEvent& event) {
  Begin(event);
  // With no pending read, the exit only stamps times, so no bytes are counted.
  if (m_pending_read) {
    // Counts of 2 GiB or more were written as negative 32-bit values.
    m_bytes_read += static_cast<uint32_t>(m_pending_read->GetInt32(1));
    // If the enter lacks argument 1, GetInt32 above throws, so the pending read is kept and End is
    // not reached.
    Close(m_pending_read, event, m_read_time);
  }
  End(event);
}

void CFilePerThreadStat::EnterWrite(const boost::shared_ptr<CPerfEvent>& event) {
  Begin(*event);
  m_pending_write = event;
  End(*event);
}

void CFilePerThreadStat::ExitWrite(const CPerfEvent& event) {
  Begin(event);
  Close(m_pending_write, event, m_write_time);
  End(event);
}

void CFilePerThreadStat::EnterPreallocate(const boost::shared_ptr<CPerfEvent>& event) {
  Begin(*event);
  m_pending_preallocate = event;
  End(*event);
}

void CFilePerThreadStat::ExitPreallocate(const CPerfEvent& event) {
  Begin(event);
  Close(m_pending_preallocate, event, m_preallocate_time);
  End(event);
}

void CFilePerThreadStat::TimesOnly(const CPerfEvent& event) {
  Begin(event);
  End(event);
}

void CFileStatCollector::Process(const boost::shared_ptr<CPerfEvent>& event) {
  const int32_t id = event->GetId();
  // The first pass only filters, so unknown ids return before any per-thread stat is created.
  switch (id) {
    case kSeekEnter:
    case kSeekExit:
    case kReadEnter:
    case kReadAsyncEnter:
    case kReadExit:
    case kReadAsyncExit:
    case kReadAsyncError:
    case kWriteEnter:
    case kWriteExit:
    case kFlushEnter:
    case kFlushExit:
    case kPreallocateEnter:
    case kPreallocateExit:
      break;
    case kCreateOrOpenExit:
      // Argument 0 is the descriptor and argument 1 (read in SetPath) is the path; a later open of
      // the same descriptor overwrites the path.
      GetOrCreateFile(event->GetInt32(0))->SetPath(*event);
      return;
    default:
      return;
  }
  CFilePerThreadStat& stat = *GetOrCreateThreadStat(event->GetInt32(0), event->GetThreadId());
  switch (id) {
    case kSeekEnter:
      stat.EnterSeek(event);
      break;
    case kSeekExit:
      stat.ExitSeek(*event);
      break;
    case kReadEnter:
    // Synchronous and asynchronous read enters share one pending slot, so either kind of exit
    // closes either kind of enter.
    case kReadAsyncEnter:
      stat.EnterRead(event);
      break;
    case kReadExit:
    case kReadAsyncExit:
    // An async error closes the pending read like an exit, counting its bytes and its time.
    case kReadAsyncError:
      stat.ExitRead(*event);
      break;
    case kWriteEnter:
      stat.EnterWrite(event);
      break;
    case kWriteExit:
      stat.ExitWrite(*event);
      break;
    case kPreallocateEnter:
      stat.EnterPreallocate(event);
      break;
    case kPreallocateExit:
      stat.ExitPreallocate(*event);
      break;
    default:
      // Only flush enter and exit events reach this case.
      stat.TimesOnly(*event);
      break;
  }
}

boost::shared_ptr<CFileStat> CFileStatCollector::FindFile(int32_t file_id) const {
  for (const boost::shared_ptr<CFileStat>& file : m_files) {
    if (file->GetFileId() == file_id) return file;
  }
  return boost::shared_ptr<CFileStat>();
}

std::list<boost::shared_ptr<CFilePerThreadStat>> CFileStatCollector::GetThreadStats(int32_t thread) const {
  std::list<boost::shared_ptr<CFilePerThreadStat>> stats;
  for (const boost::shared_ptr<CFilePerThreadStat>& stat : m_thread_stats) {
    if (stat->GetThread() == thread) stats.push_back(stat);
  }
  return stats;
}

boost::shared_ptr<CFileStat> CFileStatCollector::GetOrCreateFile(int32_t file_id) {
  boost::shared_ptr<CFileStat> file = FindFile(file_id);
  if (!file) {
    file = boost::make_shared<CFileStat>(file_id);
    m_files.push_back(file);
  }
  return file;
}

boost::shared_ptr<CFilePerThreadStat> CFileStatCollector::GetOrCreateThreadStat(int32_t file_id,
                                                                                int32_t thread) {
  // A match needs both descriptor and thread, so one descriptor used on two threads gets two
  // stats.
  for (const boost::shared_ptr<CFilePerThreadStat>& stat : m_thread_stats) {
    if (stat->GetFileId() == file_id && stat->GetThread() == thread) return stat;
  }
  const boost::shared_ptr<CFilePerThreadStat> stat = boost::make_shared<CFilePerThreadStat>(file_id, thread);
  m_thread_stats.push_back(stat);
  return stat;
}

}  // namespace stat
}  // namespace perf
