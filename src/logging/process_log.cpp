#include "logging/process_log.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "base/hook.h"
#include "exc/runtime_exc.h"
#include "logging/line_format.h"
#include "logging/log_file.h"

namespace logging {

namespace {

int32_t* depth_value(thread_depth_t& counter) {
  int32_t* value = counter.get();
  if (value == nullptr) {
    counter.reset(new int32_t(0));
    value = counter.get();
  }
  return value;
}

// Sets a flag for the lifetime of the scope and puts back its earlier value, also on an exception.
class flag_scope_t {
 public:
  flag_scope_t(bool& flag, bool value) : m_flag(flag), m_saved(flag) { m_flag = value; }
  ~flag_scope_t() { m_flag = m_saved; }
  flag_scope_t(const flag_scope_t&) = delete;
  flag_scope_t& operator=(const flag_scope_t&) = delete;

 private:
  bool& m_flag;
  bool m_saved;
};

// Marks the thread that writes a log's queue for as long as it does, so that a record it logs meanwhile
// (from the size check or the receiver) does not wait for the writer, which is itself.
class writer_scope_t {
 public:
  writer_scope_t(const log_t* log, std::atomic<bool>& writing)
      : m_outer(t_writing_log), m_writing(writing), m_outermost(t_writing_log != log) {
    if (m_outermost) {
      t_writing_log = log;
      m_writing.store(true, std::memory_order_relaxed);
    }
  }
  ~writer_scope_t() {
    if (m_outermost) {
      m_writing.store(false, std::memory_order_relaxed);
      t_writing_log = m_outer;
    }
  }
  writer_scope_t(const writer_scope_t&) = delete;
  writer_scope_t& operator=(const writer_scope_t&) = delete;

  static bool is_writing(const log_t* log) { return t_writing_log == log; }

 private:
  static thread_local const log_t* t_writing_log;

  const log_t* m_outer;
  std::atomic<bool>& m_writing;
  bool m_outermost;
};

thread_local const log_t* writer_scope_t::t_writing_log = nullptr;

// How long a thread waits, spinning, for the writing thread to take its record along before it sleeps
// on the log lock: several writes of a group, far less than a rotation.
constexpr std::chrono::microseconds kSpinWait(50);
// How long the writing thread waits for the records of the threads that logged with it last time
// before it writes without them: several times what formatting a record takes. Threads that log at
// the same time then share one write instead of each waiting for the write before its own.
constexpr std::chrono::microseconds kGatherWait(5);
constexpr unsigned kSpinRoundsPerClockRead = 32;
// What a line adds to its text (time stamp, thread, prefix, terminator), reserved with the text so
// that a record is formatted into one allocation.
constexpr std::size_t kLineLayoutSize = 64;

util::hook_t<bool(const receiver_ptr_t&)> g_size_check;
util::hook_t<uint64_t()> g_size_limit;

const char kResumeLine[] = "LOG: Resuming log session";
const std::string::size_type kResumeRuleWidth = 84;

// At exit the receiver is released, so that its destructor still runs (a standard-output receiver
// closes its block with a rule); records written after that are kept pending and never written.
void release_receiver_at_exit() { log_t::instance()->set_receiver(receiver_ptr_t()); }

}  // namespace

int32_t get_thread_depth(thread_depth_t& counter) {
  try {
    return *depth_value(counter);
  } catch (const std::exception&) {
    return 0;
  }
}

void increment_thread_depth(thread_depth_t& counter) {
  try {
    ++*depth_value(counter);
  } catch (const std::exception&) {
  }
}

void decrement_thread_depth(thread_depth_t& counter) {
  try {
    int32_t* value = depth_value(counter);
    if (*value > 0) {
      --*value;
    }
  } catch (const std::exception&) {
  }
}

boost::shared_ptr<log_t> log_t::instance() {
  // Never destroyed: a thread still running while the process exits, and the static destructors of
  // every source file, may log until the very end.
  static const boost::shared_ptr<log_t>* const holder = [] {
    const auto* log = new boost::shared_ptr<log_t>(new log_t());
    std::atexit(&release_receiver_at_exit);
    return log;
  }();
  return *holder;
}

log_t::log_t() : log_t(receiver_ptr_t()) {}

log_t::log_t(const receiver_ptr_t& receiver)
    : m_receiver(receiver),
      m_record_count(0),
      m_record_bytes(0),
      m_size_at_check(kSizeUnknown),
      m_rotation(false),
      m_masking(false),
      m_max_size(0xF00000),
      m_max_count(10),
      m_flushing(false),
      m_batch_next(0),
      m_in_receiver(false),
      m_unawaited(0),
      m_last_group(0),
      m_stopped(false),
      m_line_mode(0),
      m_format(nullptr),
      m_handled(0),
      m_writing(false),
      m_queued(0) {
  publish_format(receiver, log_filter_ptr_t());
}

log_t::~log_t() = default;

void log_t::write(int32_t level, int32_t depth, const line_format_ptr_t& line_format,
                  const std::string& text) {
  try {
    if (m_stopped || !line_format) {
      return;
    }
    const format_t& format = *m_format.load(std::memory_order_acquire);
    std::string record;
    record.reserve(text.size() + kLineLayoutSize);
    line_format->append_record(record, m_line_mode, level, depth, format.terminator, text, format.filter);
    uint64_t ticket = 0;
    {
      std::lock_guard<spin_lock_t> queue_guard(m_queue_lock);
      m_queue.push_back(std::move(record));
      ticket = m_queued.load(std::memory_order_relaxed) + 1;
      m_queued.store(ticket, std::memory_order_relaxed);
    }
    wait_until_written(ticket);
  } catch (const std::exception&) {
    // Logging never makes the program fail; the record, or what was left of it, is lost.
  }
}

void log_t::wait_until_written(uint64_t ticket) {
  if (m_handled.load(std::memory_order_acquire) >= ticket) {
    return;
  }
  if (!writer_scope_t::is_writing(this)) {
    // The thread that writes at the moment normally takes this record along with its group, within
    // a write call; when none writes, this thread becomes the writer.
    std::chrono::steady_clock::time_point deadline;
    for (unsigned round = 0;; ++round) {
      if (!m_writing.load(std::memory_order_relaxed) && m_lock.try_lock()) {
        boost::recursive_mutex::scoped_lock guard(m_lock, boost::adopt_lock);
        write_queued(ticket);
        return;
      }
      cpu_relax();
      if (m_handled.load(std::memory_order_acquire) >= ticket) {
        return;
      }
      if (round % kSpinRoundsPerClockRead == 0) {
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        if (round == 0) {
          deadline = now + kSpinWait;
        } else if (now >= deadline) {
          break;
        }
      }
    }
  }
  // A long write (a rotation), or a record logged while this thread writes: the lock's next holder
  // writes it, and this thread is that holder or waits for it like any other.
  boost::recursive_mutex::scoped_lock guard(m_lock);
  write_queued(ticket);
}

void log_t::write_queued(uint64_t ticket) {
  if (m_in_receiver) {
    // Logged from inside the receiver: the loop that called the receiver writes it next.
    m_unawaited = std::max(m_unawaited, ticket);
    return;
  }
  const writer_scope_t writer(this, m_writing);
  for (;;) {
    if (m_batch_next == m_batch.size()) {
      // Once its own record is written this thread hands the writing on: the records queued since
      // belong to threads that wait for them and write them themselves.
      const uint64_t handled = m_handled.load(std::memory_order_relaxed);
      if (handled >= ticket && handled >= m_unawaited) {
        return;
      }
      gather_group();
      m_batch.clear();
      {
        std::lock_guard<spin_lock_t> queue_guard(m_queue_lock);
        m_batch.swap(m_queue);
      }
      m_last_group = m_batch.size();
      m_batch_next = 0;
      if (m_batch.empty()) {
        return;
      }
    }
    write_batch_part();
  }
}

void log_t::gather_group() {
  // Every record taken so far is written: what the queue holds is what the group would be now.
  const auto group_now = [this] {
    return m_queued.load(std::memory_order_relaxed) - m_handled.load(std::memory_order_relaxed);
  };
  const auto complete = [&] { return group_now() >= m_last_group; };
  if (complete()) {
    return;
  }
  const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kGatherWait;
  for (unsigned round = 1; !complete(); ++round) {
    cpu_relax();
    if (round % kSpinRoundsPerClockRead == 0 && std::chrono::steady_clock::now() >= deadline) {
      return;
    }
  }
}

void log_t::write_batch_part() {
  const std::size_t left = m_batch.size() - m_batch_next;
  if (m_stopped) {
    m_batch_next = m_batch.size();
    mark_handled(left);
    return;
  }
  if (!m_receiver) {
    for (; m_batch_next < m_batch.size(); ++m_batch_next) {
      m_pending.push_back(std::move(m_batch[m_batch_next]));
    }
    mark_handled(left);
    return;
  }
  try {
    if (!m_flushing && !m_pending.empty()) {
      flush_pending();
    }
  } catch (const std::exception&) {
    // As when a record's own write found the pending records failing: that record is lost with it.
    ++m_batch_next;
    mark_handled(1);
    return;
  }
  // Up to the next size check, which comes right after the record that reaches the count or the
  // bytes: a group is written as its records would be one by one.
  std::size_t count = left;
  if (m_rotation) {
    count = std::min<std::size_t>(count, kRecordsPerSizeCheck - m_record_count);
    count = records_before_byte_check(m_batch.data() + m_batch_next, count);
  }
  const receiver_ptr_t receiver = m_receiver;
  std::size_t written = 0;
  std::size_t lost = 0;
  {
    flag_scope_t in_receiver(m_in_receiver, true);
    try {
      receiver->write_records(m_batch.data() + m_batch_next, count, written);
    } catch (const std::exception&) {
      // The record the receiver failed on is lost; the ones after it are written normally.
      lost = 1;
    }
  }
  uint64_t bytes = 0;
  for (std::size_t i = 0; i < written; ++i) {
    bytes += m_batch[m_batch_next + i].size();
  }
  m_batch_next += written + lost;
  mark_handled(written + lost);
  count_records(written, bytes);
}

std::size_t log_t::records_before_byte_check(const std::string* records, std::size_t count) const {
  const uint64_t bytes_to_check = bytes_before_size_check();
  uint64_t bytes = m_record_bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes += records[i].size();
    if (bytes >= bytes_to_check) {
      return i + 1;
    }
  }
  return count;
}

uint64_t log_t::bytes_before_size_check() const {
  const size_limit_t size_limit = g_size_limit.get();
  const uint64_t limit = size_limit != nullptr ? size_limit() : 0;
  if (limit == 0) {
    return UINT64_MAX;
  }
  // A tenth of the limit at most, so that a check that could not rotate is tried again soon but not
  // after every record; and no more than the file lacks of its limit, so that the record that
  // reaches the limit is the last one written before the check.
  uint64_t bytes = std::max<uint64_t>(limit / 10, 1);
  if (m_size_at_check < limit) {
    bytes = std::min(bytes, limit - m_size_at_check);
  }
  return bytes;
}

void log_t::note_size() {
  m_size_at_check = kSizeUnknown;
  if (!m_rotation || !m_receiver) {
    return;
  }
  const size_limit_t size_limit = g_size_limit.get();
  if (size_limit == nullptr || size_limit() == 0) {
    return;
  }
  try {
    m_size_at_check = m_receiver->size();
  } catch (const std::exception&) {
    // Unknown: the next check comes a tenth of the limit later.
  }
}

void log_t::mark_handled(uint64_t count) {
  m_handled.store(m_handled.load(std::memory_order_relaxed) + count, std::memory_order_release);
}

void log_t::write_now(int32_t level, int32_t depth, const line_format_ptr_t& line_format,
                      const std::string& text) {
  if (m_stopped || !line_format) {
    return;
  }
  std::string record;
  line_format->append_record(record, m_line_mode, level, depth,
                             m_receiver ? m_receiver->terminator() : std::string("\n"), text, m_filter);
  if (!m_receiver) {
    m_pending.push_back(std::move(record));
    return;
  }
  if (!m_flushing) {
    flush_pending();
  }
  write_line(record);
}

void log_t::flush_pending() {
  flag_scope_t flushing(m_flushing, true);
  while (!m_pending.empty()) {
    const receiver_ptr_t receiver = m_receiver;
    {
      flag_scope_t in_receiver(m_in_receiver, true);
      receiver->write(m_pending.front());
    }
    // Only a record the receiver has taken leaves the list: after a failure the unwritten ones stay,
    // in order, and none is written twice.
    const uint64_t bytes = m_pending.front().size();
    m_pending.pop_front();
    count_records(1, bytes);
  }
}

void log_t::write_line(const std::string& record) {
  const receiver_ptr_t receiver = m_receiver;
  {
    flag_scope_t in_receiver(m_in_receiver, true);
    receiver->write(record);
  }
  count_records(1, record.size());
}

void log_t::count_records(uint64_t count, uint64_t bytes) {
  if (!m_rotation || count == 0) {
    return;
  }
  m_record_count += count;
  m_record_bytes += bytes;
  if (m_record_count < kRecordsPerSizeCheck && m_record_bytes < bytes_before_size_check()) {
    return;
  }
  // Reset before the check: a failing check is tried again 1000 records (or a tenth of the limit)
  // later, not after every record.
  m_record_count = 0;
  m_record_bytes = 0;
  try {
    check_rotation();
  } catch (const std::exception&) {
    // The record itself has been written; the size check is retried later.
  }
}

void log_t::check_rotation() {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  if (!m_receiver) {
    return;
  }
  const receiver_ptr_t receiver = m_receiver;
  const size_check_t size_check = g_size_check.get();
  if (size_check != nullptr && size_check(receiver)) {
    write_header(false);
  }
  note_size();
}

void log_t::set_size_check(size_check_t check) { g_size_check.set(check); }

void log_t::set_size_limit(size_limit_t limit) { g_size_limit.set(limit); }

void log_t::write_header(bool header_only) {
  // The block is neither counted nor able to start another size check.
  flag_scope_t rotation(m_rotation, false);
  const line_format_ptr_t line_format(new format::line_format_t());
  if (!header_only) {
    write_block_line(0, line_format, kResumeLine);
    write_block_line(0, line_format, std::string(kResumeRuleWidth, '='));
  }
  if (m_header_lines.empty()) {
    return;
  }
  write_block_line(0, line_format, "{");
  for (const std::string& line : m_header_lines) {
    write_block_line(1, line_format, line);
  }
  write_block_line(0, line_format, "}");
}

void log_t::write_block_line(int32_t depth, const line_format_ptr_t& line_format, const std::string& text) {
  try {
    write_now(level_info, depth, line_format, text);
  } catch (const std::exception&) {
    // Like any record: a line that cannot be written is lost, and the block goes on.
  }
}

void log_t::set_receiver(const receiver_ptr_t& receiver) {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  m_receiver = receiver;
  publish_format(receiver, m_filter);
  note_size();
}

receiver_ptr_t log_t::get_receiver() {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  return m_receiver;
}

void log_t::set_filter(const log_filter_ptr_t& filter) {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  m_filter = filter;
  publish_format(m_receiver, filter);
}

void log_t::publish_format(const receiver_ptr_t& receiver, const log_filter_ptr_t& filter) {
  std::unique_ptr<const format_t> format(
      new format_t{receiver ? receiver->terminator() : std::string("\n"), filter});
  m_formats.push_back(std::move(format));
  m_format.store(m_formats.back().get(), std::memory_order_release);
}

log_filter_ptr_t log_t::get_filter() {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  return m_filter;
}

void log_t::set_masking(bool masking) {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  m_masking = masking;
}

bool log_t::is_masking() const { return m_masking; }

void log_t::set_rotation(bool rotation) {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  m_rotation = rotation;
  note_size();
}

void log_t::stop() { m_stopped = true; }

void log_t::set_limits(uint64_t max_size, uint32_t max_count) {
  m_max_size = max_size;
  m_max_count = max_count;
}

std::pair<uint64_t, uint32_t> log_t::get_limits() const { return {m_max_size, m_max_count}; }

int32_t log_t::line_mode() const { return m_line_mode; }

void log_t::set_line_mode(int32_t mode) { m_line_mode = mode; }

void log_t::add_header_line(const std::string& text) {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  m_header_lines.push_back(text);
  write_header(true);
}

std::string log_t::get_log_path() {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  if (!m_receiver) {
    throw exc::runtime_exc_t("Value of the log path is unavailable: log is not initialized yet.");
  }
  return m_receiver->path();
}

void log_t::add_pending(const std::string& record) {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  m_pending.push_back(record);
}

thread_depth_t& log_t::depth_counter() { return m_depth; }

}  // namespace logging
