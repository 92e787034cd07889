#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/byte_array.h"
#include "io/io_dev.h"
#include "text/filetime.h"

namespace io {

// The block of a write cache: a byte array of the cache size, made once and never resized, and the
// number of cached bytes at its start.
class write_cache_t {
 public:
  // A size above the largest possible array throws std::length_error.
  explicit write_cache_t(size_t size);

  bool empty() const { return m_fill == 0; }
  bool full() const { return m_fill >= m_bytes.size(); }
  // The array's start (null for a zero-size cache) and the fill.
  void get(const char*& data, size_t& size) const;
  void clear() { m_fill = 0; }
  // Copies as much of [src, src + n) as fits behind the cached bytes and moves src and n past it.
  void append(const char*& src, size_t& n);
  // Drops the first `count` cached bytes, keeping the rest at the start.
  void consume(size_t count);
  size_t capacity() const { return m_bytes.size(); }
  size_t fill() const { return m_fill; }
  bool would_overflow(size_t n) const { return m_fill + n > m_bytes.size(); }

 private:
  cnt::array_t<char> m_bytes;
  size_t m_fill = 0;
};

// Told after every flush of a write-caching device it subscribed to.
class flush_subscriber_t {
 public:
  virtual ~flush_subscriber_t() = default;
  virtual void on_flush() = 0;
};

// A write cache in front of a target device. Small writes collect in the cache and reach the target
// in one write when the cache fills, when a write ends 120 seconds or more after the last flush,
// when the owner flushes or closes, before a read (unless switched off) and at destruction. A write
// larger than the cache goes to an empty cache's target directly.
//
// The target may take fewer bytes than offered: the rest is offered again until all is taken. A
// target that takes nothing fails the hand-over; bytes it did not take from the cache stay cached.
class buffered_io_dev_t : public io_dev_t, public closeable_dev_t {
 public:
  static constexpr size_t kDefaultCacheSize = 1048576;
  static constexpr uint64_t kFlushIntervalMs = 120000;

  // no_flush_before_read: true keeps cached bytes cached when the device is read.
  buffered_io_dev_t(const boost::shared_ptr<io_dev_t>& target, bool no_flush_before_read);
  buffered_io_dev_t(size_t cache_size, const boost::shared_ptr<io_dev_t>& target, bool no_flush_before_read);
  // A target that is a cache_aware_dev_t chooses the cache size from the one requested here.
  buffered_io_dev_t(const boost::shared_ptr<io_dev_t>& target, size_t cache_size, bool no_flush_before_read);
  ~buffered_io_dev_t() override;

  static boost::shared_ptr<buffered_io_dev_t> create(const boost::shared_ptr<io_dev_t>& target,
                                                     size_t cache_size, bool no_flush_before_read);

  size_t read(void* buffer, size_t size) override;
  // Returns `size` unless it throws.
  size_t write(const void* data, size_t size) override;
  // Flushes the cache, then closes the target through io::close_device. A failing flush leaves the
  // target open and the untaken bytes cached.
  void close() override;

  void flush();
  void subscribe(const boost::weak_ptr<flush_subscriber_t>& subscriber);

  // Bytes the target took since construction or the last reset.
  uint64_t get_bytes_written() const { return m_bytes_written; }
  void reset_bytes_written() { m_bytes_written = 0; }

  bool flush_interval_elapsed() const;

  // Replaces the wall clock of the 120-second rule, for tests; the last flush time becomes its now.
  void set_clock(const std::function<util::filetime_t()>& clock);

 private:
  util::filetime_t now() const;
  // Offers [data, data + size) to the target until all is taken, counting in `taken` what it took;
  // throws when the target takes nothing.
  void hand_over(const char* data, size_t size, size_t& taken, const char* step);
  void notify_subscribers();

  bool m_flush_before_read;
  boost::shared_ptr<io_dev_t> m_target;
  write_cache_t m_cache;
  uint64_t m_bytes_written = 0;
  std::vector<boost::weak_ptr<flush_subscriber_t>> m_subscribers;
  std::function<util::filetime_t()> m_clock;
  util::filetime_t m_last_flush;
};

}  // namespace io
