#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/tss.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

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
// it under one recursive lock and hands it to the receiver in one piece. Until a receiver is attached
// (static initialisation, the first steps of main) the formatted records are kept and written, in
// order and with their original time stamps, ahead of the first record written once one exists.
// With rotation on, the receiver's size is checked every 1000 records; a rotation writes a resume
// block at the top of the new file.
//
// The log lock is always the innermost lock of a thread: components log while holding their own
// locks, and under it the log calls only its receiver, its filter, the line format and the size check.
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

  // The size check now; its failure reaches the caller.
  void check_rotation();

  // The size check and rotation are the log file back-end's (logfile/log_rotation.h), a layer above
  // the log: it fills this hook of every process log when it starts the log. Returns whether it
  // rotated. Until then there is no size check, as there is no log file to rotate.
  using size_check_t = bool (*)(const receiver_ptr_t& receiver);
  static void set_size_check(size_check_t check);
  // Kept for every later rotation and written at once, inside "{" and "}".
  void add_header_line(const std::string& text);
  // Throws while no receiver is attached.
  std::string get_log_path();
  void add_pending(const std::string& record);

  thread_depth_t& depth_counter();

 private:
  void flush_pending();
  void write_line(const std::string& record);
  void count_record();
  void write_header(bool header_only);

  static constexpr uint64_t kRecordsPerSizeCheck = 1000;

  boost::recursive_mutex m_lock;
  receiver_ptr_t m_receiver;
  thread_depth_t m_depth;
  std::atomic<int32_t> m_line_mode;
  uint64_t m_record_count;
  std::atomic<bool> m_stopped;
  bool m_rotation;
  std::atomic<bool> m_masking;
  log_filter_ptr_t m_filter;
  std::atomic<uint64_t> m_max_size;
  std::atomic<uint32_t> m_max_count;
  std::deque<std::string> m_pending;
  std::vector<std::string> m_header_lines;
  // Set while pending records are flushed, so that a resume block written by a rotation in the middle
  // of the flush goes straight to the receiver instead of starting the flush again.
  bool m_flushing;
};

}  // namespace logging
