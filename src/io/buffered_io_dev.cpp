/*
 * Collects small writes in a fixed block and passes them to a target device in larger pieces.
 * write fills the write_cache_t through append and flushes when the block fills or the interval
 * has passed; flush and the direct path for large writes both go through hand_over, which loops
 * until the target has taken every byte and counts them. After each flush the subscribers still
 * alive are told. write sets m_last_flush before each flush or direct hand-over it makes, and
 * set_clock resets it.
 */
#include "io/buffered_io_dev.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstring>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "io/close_device.h"
#include "logging/standard_sections.h"

namespace io {

write_cache_t::write_cache_t(size_t size) : m_bytes(size) {}

void write_cache_t::get(const char*& data, size_t& size) const {
  data = m_bytes.data();
  size = m_fill;
}

void write_cache_t::append(const char*& src, size_t& n) {
  if (full()) return;
  // Copies only what fits: with capacity 8, fill 6 and n 5, k is 2, leaving src 2 bytes further on
  // and n at 3 for the caller to send after a flush.
  const size_t k = std::min(n, m_bytes.size() - m_fill);
  if (k == 0) return;
  std::memcpy(m_bytes.data() + m_fill, src, k);
  src += k;
  n -= k;
  m_fill += k;
}

void write_cache_t::consume(size_t count) {
  // Dropping the whole fill or more empties the cache without moving bytes; otherwise the untaken
  // tail moves to the start, so the next get returns it first.
  if (count >= m_fill) {
    m_fill = 0;
    return;
  }
  std::memmove(m_bytes.data(), m_bytes.data() + count, m_fill - count);
  m_fill -= count;
}

namespace {

size_t choose_cache_size(const boost::shared_ptr<io_dev_t>& target, size_t requested) {
  if (const auto aware = boost::dynamic_pointer_cast<cache_aware_dev_t>(target)) {
    return aware->get_cache_size(requested);
  }
  return requested;
}

}  // namespace

buffered_io_dev_t::buffered_io_dev_t(const boost::shared_ptr<io_dev_t>& target, bool no_flush_before_read)
    : buffered_io_dev_t(target, kDefaultCacheSize, no_flush_before_read) {}

buffered_io_dev_t::buffered_io_dev_t(size_t cache_size, const boost::shared_ptr<io_dev_t>& target,
                                     bool no_flush_before_read)
    : buffered_io_dev_t(target, cache_size, no_flush_before_read) {}

buffered_io_dev_t::buffered_io_dev_t(const boost::shared_ptr<io_dev_t>& target, size_t cache_size,
                                     bool no_flush_before_read)
    : m_flush_before_read(!no_flush_before_read),
      m_target(target),
      m_cache(choose_cache_size(target, cache_size)),
      m_last_flush(util::filetime_t::now()) {}

// Errors from the flush are logged and not rethrown, so none leaves the destructor.
buffered_io_dev_t::~buffered_io_dev_t() {
  if (m_cache.empty()) return;
  logging::cli_section().message("TCP/IP send cache is not empty and will be cleared in destructor.");
  try {
    flush();
  } catch (const std::exception& e) {
    logging::default_section().error("Failed to destroy buffered io device");
    logging::default_section().error(e.what());
  }
}

boost::shared_ptr<buffered_io_dev_t> buffered_io_dev_t::create(const boost::shared_ptr<io_dev_t>& target,
                                                               size_t cache_size, bool no_flush_before_read) {
  return boost::make_shared<buffered_io_dev_t>(target, cache_size, no_flush_before_read);
}

size_t buffered_io_dev_t::read(void* buffer, size_t size) {
  // Flushing first means the target has received every earlier write before it is read from.
  if (m_flush_before_read && !m_cache.empty()) flush();
  return m_target->read(buffer, size);
}

size_t buffered_io_dev_t::write(const void* data, size_t size) {
  if (size == 0) return 0;
  const char* src = static_cast<const char*>(data);
  size_t n = size;
  for (;;) {
    // Only an empty cache lets a large write skip it; cached bytes must reach the target first, so
    // the loop fills and flushes instead.
    if (m_cache.empty() && n > m_cache.capacity()) {
      // Larger than the whole cache: passed on without being copied.
      m_last_flush = now();
      size_t taken = 0;
      hand_over(src, n, taken, "Failed to write to the target of buffered io device");
      return size;
    }
    if (!m_cache.full()) {
      m_cache.append(src, n);
      if (!m_cache.full()) {
        // There is no timer: the interval is looked at only when a write leaves the cache partly filled.
        if (flush_interval_elapsed()) {
          m_last_flush = now();
          flush();
        }
        return size;
      }
    }
    // Reached when the cache is full, on entry or after append filled it. With capacity 4, fill 3
    // and 6 bytes: append takes 1, this flush sends 4, and the next pass sends the remaining 5
    // directly.
    m_last_flush = now();
    flush();
    if (n == 0) return size;
  }
}

void buffered_io_dev_t::close() {
  flush();
  close_device(m_target);
}

void buffered_io_dev_t::flush() {
  if (!m_cache.empty()) {
    const char* data = nullptr;
    size_t size = 0;
    m_cache.get(data, size);
    size_t taken = 0;
    try {
      hand_over(data, size, taken, "Failed to flush buffered io device cache");
    } catch (...) {
      // Keeps only the bytes the target did not take, so a later flush resends from where this one
      // stopped.
      m_cache.consume(taken);
      throw;
    }
    m_cache.clear();
  }
  // Subscribers are told even when the cache was already empty.
  notify_subscribers();
}

void buffered_io_dev_t::hand_over(const char* data, size_t size, size_t& taken, const char* step) {
  while (taken < size) {
    const size_t left = size - taken;
    // A target that reports more than was offered counts as having taken only what was left.
    const size_t count = std::min(m_target->write(data + taken, left), left);
    if (count == 0) {
      throw exc::runtime_exc_t(
          "%1: the target device accepted 0 of the remaining %2 bytes (%3 bytes taken before).", step, left,
          taken);
    }
    taken += count;
    m_bytes_written += count;
  }
}

void buffered_io_dev_t::notify_subscribers() {
  try {
    for (const auto& entry : m_subscribers) {
      // An expired entry is skipped and stays in the list.
      if (const boost::shared_ptr<flush_subscriber_t> subscriber = entry.lock()) subscriber->on_flush();
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to notify subscribers about flush of buffered io device cache.", e);
  }
}

void buffered_io_dev_t::subscribe(const boost::weak_ptr<flush_subscriber_t>& subscriber) {
  m_subscribers.push_back(subscriber);
}

bool buffered_io_dev_t::flush_interval_elapsed() const {
  util::filetime_t deadline = m_last_flush;
  deadline.add_milliseconds(kFlushIntervalMs);
  // The interval counts as elapsed at exactly 120 seconds after the last flush, not only after
  // that.
  return !(now() < deadline);
}

void buffered_io_dev_t::set_clock(const std::function<util::filetime_t()>& clock) {
  m_clock = clock;
  m_last_flush = now();
}

util::filetime_t buffered_io_dev_t::now() const { return m_clock ? m_clock() : util::filetime_t::now(); }

}  // namespace io
