#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/tss.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "logging/spin_lock.h"

namespace logging {

class log_filter_t;

namespace format {
class line_format_t;
}  // namespace format

namespace receiver {
class log_file_t;
}  // namespace receiver

using line_format_ptr_t = boost::shared_ptr<format::line_format_t>;
using receiver_ptr_t = boost::shared_ptr<receiver::log_file_t>;
using log_filter_ptr_t = boost::shared_ptr<log_filter_t>;

// One indentation depth per thread, created at 0 on the thread's first ask and freed at thread end.
using thread_depth_t = boost::thread_specific_ptr<int32_t>;

// The calling thread's depth; 0 when its counter cannot be created. None of the three throws.
int32_t get_thread_depth(thread_depth_t& counter);
void increment_thread_depth(thread_depth_t& counter);
// Never below 0.
void decrement_thread_depth(thread_depth_t& counter);

// The one log of the process. Every record of every section passes through `write`, which formats
// it on the calling thread and hands it to the receiver in one piece. Until a receiver is attached
// (static initialisation, the first steps of main) the formatted records are kept and written, in
// order and with their original time stamps, ahead of the first record written once one exists. With
// rotation on, the receiver's size is checked every 1000 records, and also once the records written
// since the last check reach a tenth of the size limit or what the file then lacked of the limit,
// whichever is less: the record that reaches the limit is the last one written before the check, so
// the live file passes its limit by at most that record. A rotation writes a resume block at the top
// of the new file.
//
// Formatting takes no lock: a finished record joins a queue, and one writer loop, run under the log
// lock by the thread that holds it, writes one sequence of records in the order they go out: pending
// records first, then the records taken from the queue, in stretches that end where a size check is
// due, with one receiver call per stretch (group commit). `write` returns only once its record has
// been handed to the receiver (or pended, or dropped, or lost by a failed write), so a crash loses no
// line already logged. Threads that log at the same time share the receiver's write calls: the
// writing thread waits a moment for as many records as its last group had, and those that find their
// record queued behind a write spin a few microseconds for it to go out; they sleep on the log lock
// only when a write takes longer (a rotation). Once its own record is written the writing thread
// returns, and a thread whose record is still queued takes over.
//
// The receiver and the size check may log themselves (a failing write, an archive that cannot be
// closed). Such a record, logged on the writing thread, joins the sequence right after the stretch or
// check that logged it, behind the resume block a rotation starts the new file with; what the writing
// of such records logs in turn is dropped, so a receiver or a size check that logs on every call
// cannot keep the loop going. A record the receiver fails on is lost and never handed to it again
// (part of it may be in the file); the records after it go on.
//
// The log lock is always the innermost lock of a thread: components log while holding their own
// locks, and under it the log calls only its receiver, the line format and the size check. The
// filter is applied while formatting, outside the lock (filters serialise themselves).
class log_t {
 public:
  enum : int32_t { level_message = 1, level_info = 2, level_warning = 3, level_error = 4 };

  // The process log, created on first use (before main, by the first process-wide section).
  static boost::shared_ptr<log_t> instance();

  log_t();
  explicit log_t(const receiver_ptr_t& receiver);
  // Pending records are discarded, never written.
  ~log_t();

  log_t(const log_t&) = delete;
  log_t& operator=(const log_t&) = delete;

  // Never throws: a record that cannot be formatted or written is lost, the program goes on. Dropped
  // at once when the log is stopped or the line format is empty.
  void write(int32_t level, int32_t depth, const line_format_ptr_t& line_format, const std::string& text);

  // An empty receiver detaches the current one; records are pended again from then on.
  void set_receiver(const receiver_ptr_t& receiver);
  receiver_ptr_t get_receiver();
  void set_filter(const log_filter_ptr_t& filter);
  log_filter_ptr_t get_filter();
  // Read by the sections; the log itself never looks at it.
  void set_masking(bool masking);
  bool is_masking() const;
  void set_rotation(bool rotation);

  // For good: every later record is dropped, pending ones are never written.
  void stop();

  // Only kept and returned: the size check takes its limits from the agent's options file.
  void set_limits(uint64_t max_size, uint32_t max_count);
  std::pair<uint64_t, uint32_t> get_limits() const;

  int32_t line_mode() const;
  void set_line_mode(int32_t mode);

  // The size check now; its failure reaches the caller, once what the check logged is written. Asked
  // for by the receiver or the size check itself, it runs after the stretch being written instead.
  void check_rotation();

  // The size check and rotation are the log file back-end's (logfile/log_rotation.h), a layer above
  // the log: it fills this hook of every process log when it starts the log. Returns whether it
  // rotated. A rotation that fails after it has emptied the log sets `emptied` before it throws: the
  // new log then starts with the resume block all the same, and the failure is passed on. Until the
  // hook is filled there is no size check, as there is no log file to rotate.
  using size_check_t = bool (*)(const receiver_ptr_t& receiver, bool& emptied);
  static void set_size_check(size_check_t check);
  // The size limit the size check rotates at (0: none), from the same back-end; until it is filled
  // only the record count starts a check.
  using size_limit_t = uint64_t (*)();
  static void set_size_limit(size_limit_t limit);
  // Kept for every later rotation and written at once, inside "{" and "}", behind the pending records.
  void add_header_line(const std::string& text);
  // Throws while no receiver is attached.
  std::string get_log_path();
  void add_pending(const std::string& record);

  thread_depth_t& depth_counter();

 private:
  // Where a record of the loop's sequence comes from, which decides how it is written: header lines (of
  // the resume block or the header block) are not counted for the size check, and what the writing of
  // the loop's own records logs is dropped.
  enum class origin_t : uint8_t { pending, queued, header, own, own_header };
  struct record_t {
    std::string text;
    origin_t origin;
  };
  static bool is_header(origin_t origin);

  // Returns once the record with this queue number has been handed on: by the thread that writes at
  // the moment, or by this thread when it gets the lock.
  void wait_until_written(uint64_t ticket);
  // The writer loop, under the log lock on the thread marked as this log's writer: writes the sequence,
  // taking in the queue, until only pending records are left and this queue number is handed on.
  void write_waiting(uint64_t ticket);
  // Waits a moment, before the queue is taken, until it holds as many records as the last group had.
  void gather_group();
  // The records at the front of the sequence that come from one origin, up to the next size check, to
  // the receiver; then the size check when it is due. At least one record is gone afterwards.
  void write_stretch();
  // Moves the records from `added` on to the front of the sequence, their header lines first, so that
  // a resume block starts the new file.
  void move_to_front(std::size_t added);
  // How many of the first `left` records go out before the size check that the record count or the
  // byte count calls for: up to the one that reaches either.
  std::size_t records_before_size_check(std::size_t left) const;
  // How many bytes of records are written before the next size check: a tenth of the size limit, or
  // what the file lacks of the limit at the last check when that is less. Unbounded without a limit.
  uint64_t bytes_before_size_check() const;
  // Under the log lock: notes the receiver's size, from which the records count up to the limit.
  void note_size();
  void mark_handled(uint64_t count);
  void count_records(uint64_t count, uint64_t bytes);
  // Under the log lock: the size check; a rotation, also one that failed after it emptied the log, adds
  // the resume block to the sequence.
  void run_size_check();
  void add_header_block(bool header_only);

  struct format_t {
    std::string terminator;
    log_filter_ptr_t filter;
  };
  // Under the log lock: makes the terminator of this receiver and this filter the ones records are
  // formatted with from now on.
  void publish_format(const receiver_ptr_t& receiver, const log_filter_ptr_t& filter);

  static constexpr uint64_t kRecordsPerSizeCheck = 1000;
  static constexpr std::size_t kCacheLine = 64;

  boost::recursive_mutex m_lock;
  receiver_ptr_t m_receiver;
  thread_depth_t m_depth;
  // The records counted since the last size check; kRecordsPerSizeCheck also when a check is asked
  // for on the writing thread, so that it runs after the stretch being written.
  uint64_t m_record_count;
  // The bytes of the records counted since the last size check.
  uint64_t m_record_bytes;
  // The receiver's size at the last size check (or when the receiver or the rotation was set), or
  // kSizeUnknown.
  uint64_t m_size_at_check;
  static constexpr uint64_t kSizeUnknown = UINT64_MAX;
  bool m_rotation;
  std::atomic<bool> m_masking;
  log_filter_ptr_t m_filter;
  std::atomic<uint64_t> m_max_size;
  std::atomic<uint32_t> m_max_count;
  std::vector<std::string> m_header_lines;
  // What the writer loop writes, in order, and the pending records. These lie together: they are added
  // while nothing else waits, or made of every record at once; the queue's records and header lines join
  // behind them, the loop's own records and the resume block go ahead of them. While the receiver writes
  // a stretch, the stretch is out of it, and what is logged meanwhile is appended.
  std::vector<record_t> m_out;
  // The stretch the receiver writes, end to end; empty between stretches, its room kept.
  std::vector<std::string> m_stretch;
  // Set while the loop writes records of its own and checks the size after them: what is logged then is
  // dropped.
  bool m_dropping;
  // How many records the last group had: threads that logged together then are likely to log together
  // again, and the writing thread waits a moment for as many.
  std::size_t m_last_group;
  // Read by every log call, changed seldom: a cache line of their own, apart from what the writing
  // thread and the queue change all the time.
  alignas(kCacheLine) std::atomic<bool> m_stopped;
  std::atomic<int32_t> m_line_mode;
  // What formatting needs of the receiver and the filter, read without a lock: the current one is
  // published whole when either changes. Earlier ones are kept until the log ends, as a thread may
  // still be formatting with one; the receiver and the filter change a few times in a process's life.
  std::atomic<const format_t*> m_format;
  std::vector<std::unique_ptr<const format_t>> m_formats;

  // How many records have been handed on (written, pended, dropped or lost), in queue order; never
  // more than have been queued. Written under the log lock, read by the threads that wait for their
  // record. It and the writer have a cache line of their own, which the waiting threads read
  // without disturbing the queue's.
  alignas(kCacheLine) std::atomic<uint64_t> m_handled;

  // The thread that runs the writer loop (the address of a marker of its own), or none; set and
  // cleared under the log lock. The others then wait for their record instead of trying the lock.
  std::atomic<const void*> m_writer;

  // Taken alone, or inside the log lock, never the other way round; held for a few instructions.
  alignas(kCacheLine) spin_lock_t m_queue_lock;
  std::vector<record_t> m_queue;
  // How many records have joined the queue; a record's number is its place in that count. Changed
  // under the queue lock, read by the writing thread without it.
  std::atomic<uint64_t> m_queued;
};

}  // namespace logging
