#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "base/byte_array.h"

namespace io {
namespace block {

using pooled_array_ptr_t = boost::shared_ptr<cnt::array_t<char>>;

// Keeps byte arrays of between 64 KiB and 65 MiB that their users gave back, ordered by capacity, and
// hands them out again so that large I/O buffers are neither allocated nor zero-filled each time.
// Arrays handed out of the pool hold what their last user left in them. A full pool that keeps
// missing while memory is plentiful grows, at most once a second, up to its size limit.
// Every operation runs under the pool's mutex.
class bufs_pool_t {
 public:
  static constexpr uint64_t kDefaultPoolSize = 17;
  static constexpr uint64_t kDefaultMinSize = 65536;
  static constexpr uint64_t kDefaultMaxSize = 68157440;

  bufs_pool_t();
  bufs_pool_t(uint64_t count, uint64_t min_size, uint64_t max_size);
  bufs_pool_t(const bufs_pool_t&) = delete;
  bufs_pool_t& operator=(const bufs_pool_t&) = delete;

  // An array of at least n bytes: the smallest pooled one that fits (the oldest among equals), or a
  // new one of n zero bytes.
  pooled_array_ptr_t get_buffer(size_t n);
  // The same, taking a pooled array only when its capacity is exactly n.
  pooled_array_ptr_t get_exact_buffer(size_t n);
  // get_buffer(n) with the first n bytes copied from source.
  pooled_array_ptr_t get_buffer_copy(size_t n, const void* source);
  // Offers an array back. A full pool keeps it only in place of a smaller pooled array.
  void put_buffer(const pooled_array_ptr_t& array);

  void set_pool_size_limit(uint32_t limit);
  // Sum of the capacities of the pooled arrays.
  uint64_t get_pooled_bytes();

  // The process-wide pool, kept by the singleton registry (util::CSingletonManager), which must be
  // initialised first.
  static boost::shared_ptr<bufs_pool_t> instance();

  // Replace the tick count and the free-memory reading that growth looks at, for tests.
  void set_tick_count_source(const std::function<uint32_t()>& source);
  void set_free_memory_source(const std::function<uint64_t()>& source);

 private:
  pooled_array_ptr_t take(size_t n, bool exact);
  bool is_full() const { return m_pooled_count >= m_pool_size; }
  // Called under the lock when a full pool is offered an array.
  bool try_grow();
  uint32_t tick_count() const;
  uint64_t free_memory_mb() const;

  boost::mutex m_lock;
  std::multimap<uint64_t, pooled_array_ptr_t> m_arrays;
  uint64_t m_pooled_count = 0;
  uint64_t m_hits = 0;
  uint64_t m_misses = 0;
  uint64_t m_pool_size;
  uint64_t m_pool_size_limit;
  uint64_t m_min_size;
  uint64_t m_max_size;
  uint32_t m_next_growth_time = 0;
  std::function<uint32_t()> m_tick_count_source;
  std::function<uint64_t()> m_free_memory_source;
};

}  // namespace block
}  // namespace io
