#include "logging/process_log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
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

// A broken invariant of the writer loop would make it write past its records or never end: the
// process stops at once instead, saying which.
[[noreturn]] void broken_invariant(const char* what) {
  std::fprintf(stderr, "process log: broken invariant: %s\n", what);
  std::abort();
}

void check_invariant(bool holds, const char* what) {
  if (!holds) broken_invariant(what);
}

// One per thread; its address tells the thread that runs a log's writer loop.
thread_local char t_thread_marker;

// Marks the calling thread as the one that runs a log's writer loop, under the log lock, for as long as
// it does: a record that thread logs meanwhile (from the size check or the receiver) joins the loop's
// sequence instead of starting another loop.
class writer_scope_t {
 public:
  explicit writer_scope_t(std::atomic<const void*>& writer) : m_writer(writer) {
    check_invariant(m_writer.load(std::memory_order_relaxed) == nullptr, "a second writer loop");
    m_writer.store(&t_thread_marker, std::memory_order_relaxed);
  }
  ~writer_scope_t() { m_writer.store(nullptr, std::memory_order_relaxed); }
  writer_scope_t(const writer_scope_t&) = delete;
  writer_scope_t& operator=(const writer_scope_t&) = delete;

  // Only the thread itself ever stores its own marker, so a relaxed load sees it.
  static bool is_writing(const std::atomic<const void*>& writer) {
    return writer.load(std::memory_order_relaxed) == &t_thread_marker;
  }

 private:
  std::atomic<const void*>& m_writer;
};

// How long a thread waits, spinning, for the writing thread to take its record along before it sleeps
// on the log lock: several writes of a group, far less than a rotation.
constexpr std::chrono::microseconds kSpinWait(50);
// How long the writing thread waits for the records of the threads that logged with it last time
// before it writes without them: several times what formatting a record takes. Threads that log at
// the same time then share one write instead of each waiting for the write before its own.
constexpr std::chrono::microseconds kGatherWait(5);
constexpr unsigned kSpinRoundsPerClockRead = 32;

// Spins until `done` holds, or for `limit`: whether it held. The clock is read only once the first try
// has failed, and then every few rounds.
template <class Done>
bool spin_until(Done done, std::chrono::microseconds limit) {
  std::chrono::steady_clock::time_point deadline;
  for (unsigned round = 0;; ++round) {
    if (done()) return true;
    cpu_relax();
    if (round % kSpinRoundsPerClockRead == 0) {
      const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
      if (round == 0) {
        deadline = now + limit;
      } else if (now >= deadline) {
        return false;
      }
    }
  }
}
// What a line adds to its text (time stamp, thread, prefix, terminator), reserved with the text so
// that a record is formatted into one allocation.
constexpr std::size_t kLineLayoutSize = 64;

util::hook_t<bool(const receiver_ptr_t&, bool&)> g_size_check;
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
      m_dropping(false),
      m_last_group(0),
      m_stopped(false),
      m_line_mode(0),
      m_format(nullptr),
      m_handled(0),
      m_writer(nullptr),
      m_queued(0) {
  publish_format(receiver, log_filter_ptr_t());
}

log_t::~log_t() = default;

bool log_t::is_header(origin_t origin) {
  return origin == origin_t::header || origin == origin_t::own_header;
}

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
    if (writer_scope_t::is_writing(m_writer)) {
      // Logged by the receiver or the size check of this thread's own writer loop, which holds the
      // log lock: the loop writes it next, unless it writes records of its own or checks the size after them.
      if (!m_dropping) m_out.push_back(record_t{std::move(record), origin_t::own});
      return;
    }
    uint64_t ticket = 0;
    {
      std::lock_guard<spin_lock_t> queue_guard(m_queue_lock);
      m_queue.push_back(record_t{std::move(record), origin_t::queued});
      ticket = m_queued.load(std::memory_order_relaxed) + 1;
      m_queued.store(ticket, std::memory_order_relaxed);
    }
    wait_until_written(ticket);
  } catch (const std::exception&) {
    // Logging never makes the program fail; the record, or what was left of it, is lost.
  }
}

void log_t::wait_until_written(uint64_t ticket) {
  // The thread that writes at the moment normally takes this record along with its group, within a
  // write call; when none writes, this thread becomes the writer. After a long write (a rotation) the
  // lock's next holder writes this record, and this thread is that holder or waits for it like any other.
  bool locked = false;
  const auto written_or_locked = [&] {
    if (m_handled.load(std::memory_order_acquire) >= ticket) return true;
    locked = m_writer.load(std::memory_order_relaxed) == nullptr && m_lock.try_lock();
    return locked;
  };
  if (spin_until(written_or_locked, kSpinWait) && !locked) return;
  if (!locked) m_lock.lock();
  boost::recursive_mutex::scoped_lock guard(m_lock, boost::adopt_lock);
  const writer_scope_t writer(m_writer);
  write_waiting(ticket);
}

void log_t::write_waiting(uint64_t ticket) {
  for (;;) {
    // The pending records lie together (see `m_out`): the first and the last record tell whether
    // anything else waits.
    if (!m_out.empty() &&
        (m_out.front().origin != origin_t::pending || m_out.back().origin != origin_t::pending)) {
      write_stretch();
      continue;
    }
    // Once its own record is written this thread hands the writing on: the records queued since
    // belong to threads that wait for them and write them themselves.
    if (m_handled.load(std::memory_order_relaxed) >= ticket) {
      return;
    }
    gather_group();
    {
      std::lock_guard<spin_lock_t> queue_guard(m_queue_lock);
      m_last_group = m_queue.size();
      std::move(m_queue.begin(), m_queue.end(), std::back_inserter(m_out));
      m_queue.clear();
    }
    // A record that is not handed on is still queued or in the sequence, which only the lock's holder
    // takes and finishes.
    check_invariant(m_last_group > 0, "a record waited for is neither queued nor handed on");
  }
}

void log_t::gather_group() {
  // Every record taken so far is written: what the queue holds is what the group would be now.
  spin_until(
      [this] {
        return m_queued.load(std::memory_order_relaxed) - m_handled.load(std::memory_order_relaxed) >=
               m_last_group;
      },
      kGatherWait);
}

void log_t::write_stretch() {
  if (m_stopped || !m_receiver) {
    // Every record waiting is dropped, or kept until a receiver is attached. Those not pending yet lie
    // at either end of the pending ones.
    std::size_t queued = 0;
    const auto keep = [&queued](record_t& record) {
      if (record.origin == origin_t::pending) return false;
      queued += record.origin == origin_t::queued ? 1 : 0;
      record.origin = origin_t::pending;
      return true;
    };
    for (auto it = m_out.begin(); it != m_out.end() && keep(*it);) ++it;
    for (auto it = m_out.rbegin(); it != m_out.rend() && keep(*it);) ++it;
    if (m_stopped) m_out.clear();
    mark_handled(queued);
    return;
  }
  const origin_t origin = m_out.front().origin;
  const bool header = is_header(origin);
  std::size_t count = 1;
  while (count < m_out.size() && m_out[count].origin == origin) ++count;
  if (!header) count = records_before_size_check(count);
  m_stretch.clear();
  for (std::size_t i = 0; i < count; ++i) m_stretch.push_back(std::move(m_out[i].text));
  m_out.erase(m_out.begin(), m_out.begin() + count);
  // What the receiver and the size check log is appended behind the records kept.
  const std::size_t kept = m_out.size();
  const receiver_ptr_t receiver = m_receiver;
  std::size_t written = 0;
  {
    const flag_scope_t dropping(m_dropping, origin == origin_t::own || origin == origin_t::own_header);
    try {
      receiver->write_records(m_stretch.data(), count, written);
    } catch (const std::exception&) {
      // Reported by `written`: the record where the receiver stopped.
    }
    check_invariant(written <= count, "a receiver wrote past its records");
    // The record the receiver stopped at, failing or not, is lost: part of it may be written already.
    const std::size_t gone = written < count ? written + 1 : written;
    uint64_t bytes = 0;
    for (std::size_t i = 0; i < gone; ++i) {
      bytes += i < written ? m_stretch[i].size() : 0;
      // Freed while the threads that wait for these records still wait, not beside their next ones.
      std::string().swap(m_stretch[i]);
    }
    if (origin == origin_t::queued) mark_handled(gone);
    if (!header) count_records(written, bytes);
  }
  const std::size_t added = m_out.size() - kept;
  move_to_front(kept);
  // The records the receiver did not reach follow what was added, unless they are the rest of a header
  // block, which goes out whole.
  if (written + 1 < count) {
    auto at = m_out.insert(m_out.begin() + (header ? 0 : added), count - written - 1, record_t{{}, origin});
    for (std::size_t i = written + 1; i < count; ++i, ++at) at->text = std::move(m_stretch[i]);
  }
  m_stretch.clear();
}

void log_t::move_to_front(std::size_t added) {
  check_invariant(added <= m_out.size(), "records moved from past the end of the sequence");
  if (added == m_out.size()) return;
  std::stable_partition(m_out.begin() + added, m_out.end(),
                        [](const record_t& r) { return is_header(r.origin); });
  std::rotate(m_out.begin(), m_out.begin() + added, m_out.end());
}

std::size_t log_t::records_before_size_check(std::size_t left) const {
  if (!m_rotation) {
    return left;
  }
  check_invariant(m_record_count <= kRecordsPerSizeCheck, "records counted past their size check");
  // At least one: a check asked for on the writing thread runs after it.
  const std::size_t count =
      std::min<std::size_t>(left, std::max<uint64_t>(kRecordsPerSizeCheck - m_record_count, 1));
  const uint64_t bytes_to_check = bytes_before_size_check();
  uint64_t bytes = m_record_bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes += m_out[i].text.size();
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
  const uint64_t handled = m_handled.load(std::memory_order_relaxed) + count;
  check_invariant(handled <= m_queued.load(std::memory_order_relaxed), "more records handed on than queued");
  m_handled.store(handled, std::memory_order_release);
}

void log_t::count_records(uint64_t count, uint64_t bytes) {
  if (m_rotation) {
    m_record_count += count;
    m_record_bytes += bytes;
  }
  const bool due = m_record_count >= kRecordsPerSizeCheck ||
                   (m_rotation && count > 0 && m_record_bytes >= bytes_before_size_check());
  if (!due) {
    return;
  }
  // Reset before the check: a failing check is tried again 1000 records (or a tenth of the limit)
  // later, not after every record.
  m_record_count = 0;
  m_record_bytes = 0;
  try {
    run_size_check();
  } catch (const std::exception&) {
    // The records themselves have been written; the size check is retried later.
  }
}

void log_t::check_rotation() {
  boost::recursive_mutex::scoped_lock guard(m_lock);
  if (writer_scope_t::is_writing(m_writer)) {
    m_record_count = kRecordsPerSizeCheck;
    return;
  }
  const writer_scope_t writer(m_writer);
  const std::size_t kept = m_out.size();
  std::exception_ptr failure;
  try {
    run_size_check();
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // The resume block and what the check logged (a failure of the archive step), ahead of the
  // pending records.
  move_to_front(kept);
  write_waiting(0);
  if (failure) {
    std::rethrow_exception(failure);
  }
}

void log_t::run_size_check() {
  if (!m_receiver) {
    return;
  }
  const receiver_ptr_t receiver = m_receiver;
  const size_check_t size_check = g_size_check.get();
  bool rotated = false;
  bool emptied = false;
  std::exception_ptr failure;
  try {
    rotated = size_check != nullptr && size_check(receiver, emptied);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  try {
    // A log emptied by a rotation that then failed is a new log too.
    if (rotated || emptied) {
      add_header_block(false);
    }
  } catch (const std::exception&) {
    // The check's own failure, if any, is the one passed on.
    if (!failure) failure = std::current_exception();
  }
  // From the size the check left: a failed check is tried again a tenth of the limit later.
  note_size();
  if (failure) {
    std::rethrow_exception(failure);
  }
}

void log_t::set_size_check(size_check_t check) { g_size_check.set(check); }

void log_t::set_size_limit(size_limit_t limit) { g_size_limit.set(limit); }

void log_t::add_header_block(bool header_only) {
  // Made while records of the loop are written, the block is theirs: what its writing logs is dropped
  // like what theirs logs.
  const origin_t origin = m_dropping ? origin_t::own_header : origin_t::header;
  const line_format_ptr_t line_format(new format::line_format_t());
  const std::string terminator = m_receiver ? m_receiver->terminator() : std::string("\n");
  const auto add_line = [&](int32_t depth, const std::string& text) {
    try {
      std::string record;
      line_format->append_record(record, m_line_mode, level_info, depth, terminator, text, m_filter);
      m_out.push_back(record_t{std::move(record), origin});
    } catch (const std::exception&) {
      // Like any record: a line that cannot be formatted is lost, and the block goes on.
    }
  };
  if (!header_only) {
    add_line(0, kResumeLine);
    add_line(0, std::string(kResumeRuleWidth, '='));
  }
  if (!m_header_lines.empty()) {
    add_line(0, "{");
    for (const std::string& line : m_header_lines) {
      add_line(1, line);
    }
    add_line(0, "}");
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
  if (m_stopped) {
    return;
  }
  if (writer_scope_t::is_writing(m_writer)) {
    add_header_block(true);
    return;
  }
  const writer_scope_t writer(m_writer);
  // As for any line written: behind the pending records.
  add_header_block(true);
  write_waiting(0);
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
  if (!writer_scope_t::is_writing(m_writer)) {
    m_out.push_back(record_t{record, origin_t::pending});
  } else if (!m_dropping) {
    // Like any record logged on the writing thread.
    m_out.push_back(record_t{record, origin_t::own});
  }
}

thread_depth_t& log_t::depth_counter() { return m_depth; }

}  // namespace logging
