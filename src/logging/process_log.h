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
// lock by the thread that holds it, writes everything waiting, in order: pending records first, then
// the records taken from the queue, in stretches that end where a size check is due, with one
// receiver call per stretch (group commit); it runs the check and goes round until nothing it must
// write is left. `write` returns only once its record has been handed to the receiver (or pended, or
// dropped, or lost by a failed write), so a crash loses no line already logged. Threads that log at
// the same time share the receiver's write calls: the writing thread waits a moment for as many
// records as its last group had, and those that find their record queued behind a write wait a few
// microseconds for it to go out, spinning instead of queueing on the log lock one by one; they sleep
// on the lock only when a write takes longer (a rotation). Once its own record is written the
// writing thread returns, and a thread whose record is still queued takes over. The size check runs
// right after the record that calls for it, also in the middle of a group.
//
// The receiver and the size check may log themselves (a failing write, an archive that cannot be
// closed). Such a record, logged on the writing thread while it writes, is only set aside and written
// by the loop right after the stretch or check that logged it: nothing but the loop writes, and a
// run of records is never added to while the receiver has it. A record that the writing of such
// records logs in turn is dropped, so a receiver or a size check that logs on every call cannot keep
// the loop going. A record the receiver fails on is lost and never handed to it again (part of it may
// be in the file); the records after it go on.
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
  // rotated. Until then there is no size check, as there is no log file to rotate.
  using size_check_t = bool (*)(const receiver_ptr_t& receiver);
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
  // Records in the order they go out, and how many of them are gone (written, pended, dropped or
  // lost). The next index never passes the end; a run that is done lets go of its records.
  class record_run_t {
   public:
    bool done() const { return m_next == m_records.size(); }
    std::size_t left() const { return m_records.size() - m_next; }
    // The first record not yet gone; valid until the run changes.
    const std::string* next() const { return m_records.data() + m_next; }
    std::string& at(std::size_t index);
    void advance(std::size_t count);
    void push(std::string&& record);
    // A done run takes every record of `incoming`, which is left empty.
    void take(std::vector<std::string>& incoming);

   private:
    std::vector<std::string> m_records;
    std::size_t m_next = 0;
  };

  enum class run_kind_t {
    // The resume block and the header lines: not counted, so they cannot start a size check. What the
    // receiver logs while it writes them is set aside like what it logs for any record.
    block,
    // Records logged on the writing thread by the receiver or the size check.
    own,
    pending,
    // Records taken from the queue, whose log calls wait for them.
    queued,
  };

  // Returns once the record with this queue number has been handed on: by the thread that writes at
  // the moment, or by this thread when it gets the lock.
  void wait_until_written(uint64_t ticket);
  // The writer loop, under the log lock on the thread marked as this log's writer: writes until
  // nothing set aside is left, no run is in progress, and the records up to this queue number are
  // handed on. With `pending_due` the pending records go out even without a record behind them.
  void write_waiting(uint64_t ticket, bool pending_due);
  // Waits a moment, before the queue is taken, until it holds as many records as the last group had.
  void gather_group();
  // Under the log lock: the next records of the run, up to the next size check, to the receiver;
  // then the size check when it is due. At least one record of the run is gone afterwards.
  void write_stretch(record_run_t& run, run_kind_t kind);
  // How many of the run's next records go out before the size check that the record count or the
  // byte count calls for: up to the one that reaches either.
  std::size_t records_before_size_check(const record_run_t& run) const;
  // How many bytes of records are written before the next size check: a tenth of the size limit, or
  // what the file lacks of the limit at the last check when that is less. Unbounded without a limit.
  uint64_t bytes_before_size_check() const;
  // Under the log lock: notes the receiver's size, from which the records count up to the limit.
  void note_size();
  void mark_handled(uint64_t count);
  // A record logged on the writing thread: set aside for the loop, or dropped (see the class).
  void set_aside(std::string&& record);
  void count_records(uint64_t count, uint64_t bytes);
  // Under the log lock: the size check; a rotation adds the resume block to what the loop writes next.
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
  uint64_t m_record_count;
  // The bytes of the records counted since the last size check.
  uint64_t m_record_bytes;
  // The receiver's size at the last size check (or when the receiver or the rotation was set), or
  // kSizeUnknown.
  uint64_t m_size_at_check;
  static constexpr uint64_t kSizeUnknown = UINT64_MAX;
  bool m_rotation;
  // A size check asked for from inside the loop, run after the stretch being written.
  bool m_check_due;
  std::atomic<bool> m_masking;
  log_filter_ptr_t m_filter;
  std::atomic<uint64_t> m_max_size;
  std::atomic<uint32_t> m_max_count;
  std::vector<std::string> m_header_lines;
  // What the loop writes, in this order. Records logged meanwhile on the writing thread are set aside
  // in the `_in` lists, never in a run the receiver may be holding; a done run takes them.
  record_run_t m_block;
  std::vector<std::string> m_block_in;
  // Whether the block, and what is set aside for it, was made by a size check after records set aside.
  bool m_block_own;
  bool m_block_in_own;
  record_run_t m_own;
  std::vector<std::string> m_own_in;
  record_run_t m_pending;
  record_run_t m_batch;
  // Set while the loop writes records set aside (or a block that a size check after them made) and
  // runs the size check after them: what is logged then is dropped.
  bool m_writing_own;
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
  std::vector<std::string> m_queue;
  // How many records have joined the queue; a record's number is its place in that count. Changed
  // under the queue lock, read by the writing thread without it.
  std::atomic<uint64_t> m_queued;
};

}  // namespace logging
