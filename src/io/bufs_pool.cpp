/*
 * Recycles large byte arrays through a multimap keyed by capacity, under one mutex. take serves
 * requests in range from the smallest pooled array that fits and otherwise allocates a new one.
 * put_buffer stores returned arrays; when the pool is full it first tries try_grow, which raises
 * m_pool_size by weighing hit and miss counts, elapsed ticks and free memory, and otherwise
 * replaces the smallest array. instance shares one pool through a weak cache in front of the
 * singleton registry.
 */
#include "io/bufs_pool.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

#include "base/free_memory.h"
#include "base/process_clock.h"
#include "exc/rethrow.h"
#include "logging/standard_sections.h"
#include "text/format_message.h"
#include "text/singleton_manager.h"

namespace io {
namespace block {

namespace {

constexpr uint64_t kMiB = 1048576;
// Growth needs more than 4 GiB free, and adds one array per 130 MiB free.
constexpr uint64_t kGrowthMinFreeBytes = 4294967295ULL;
constexpr uint64_t kBytesPerAddedArray = 136314880;
constexpr uint32_t kGrowthIntervalMs = 1000;

pooled_array_ptr_t new_array(size_t n) { return boost::make_shared<cnt::array_t<char>>(n); }

}  // namespace

bufs_pool_t::bufs_pool_t() : bufs_pool_t(kDefaultPoolSize, kDefaultMinSize, kDefaultMaxSize) {}

bufs_pool_t::bufs_pool_t(uint64_t count, uint64_t min_size, uint64_t max_size)
    : m_pool_size(count), m_pool_size_limit(count), m_min_size(min_size), m_max_size(max_size) {}

pooled_array_ptr_t bufs_pool_t::get_buffer(size_t n) { return take(n, false); }

pooled_array_ptr_t bufs_pool_t::get_exact_buffer(size_t n) { return take(n, true); }

pooled_array_ptr_t bufs_pool_t::get_buffer_copy(size_t n, const void* source) {
  pooled_array_ptr_t array = get_buffer(n);
  if (n != 0) std::memcpy(array->data(), source, n);
  return array;
}

pooled_array_ptr_t bufs_pool_t::take(size_t n, bool exact) {
  // Sizes outside [min, max] bypass the pool entirely and count as neither hit nor miss.
  if (n < m_min_size || n > m_max_size) return new_array(n);
  {
    boost::lock_guard<boost::mutex> guard(m_lock);
    const auto found = m_arrays.lower_bound(n);
    // lower_bound finds the smallest capacity of at least n: with 64 KiB and 1 MiB arrays pooled,
    // n 100000 gets the 1 MiB array, or a new array when exact.
    if (found != m_arrays.end() && (!exact || found->first == n)) {
      pooled_array_ptr_t array = found->second;
      m_arrays.erase(found);
      --m_pooled_count;
      ++m_hits;
      return array;
    }
    // Misses are counted only while the pool is full; these are what try_grow weighs.
    if (is_full()) ++m_misses;
  }
  return new_array(n);
}

void bufs_pool_t::put_buffer(const pooled_array_ptr_t& array) {
  if (!array) return;
  const uint64_t capacity = array->capacity();
  // A request of exactly the maximum is served, but an array of that capacity is never kept.
  if (capacity < m_min_size || capacity >= m_max_size) return;

  boost::lock_guard<boost::mutex> guard(m_lock);
  if (is_full() && !try_grow()) {
    // The offered array replaces the smallest pooled one only if it is strictly larger: with a
    // smallest of 64 KiB, an offered 128 KiB array causes the 64 KiB one to be dropped.
    if (m_arrays.empty() || m_arrays.begin()->first >= capacity) return;
    m_arrays.erase(m_arrays.begin());
    --m_pooled_count;
  }
  // Sets the size back up to the capacity it is keyed under, so a later get_buffer(n) served from
  // this key finds at least n bytes.
  if (array->size() < capacity) array->resize(capacity);
  // Inserted behind arrays of the same capacity, so the oldest is handed out first.
  m_arrays.emplace(capacity, array);
  ++m_pooled_count;
}

bool bufs_pool_t::try_grow() {
  // Growth needs room below the limit, at least as many misses as pool slots since the last
  // growth, and fewer than 100 hits per miss.
  if (m_pool_size >= m_pool_size_limit) return false;
  if (m_misses < m_pool_size) return false;
  if (m_hits >= 100 * m_misses) return false;
  const uint32_t now = tick_count();
  if (now < m_next_growth_time) return false;
  // The next allowed time is set before the memory checks, so an attempt refused for memory also
  // waits a second.
  m_next_growth_time = now + kGrowthIntervalMs;

  // Free memory is read twice: the first reading checks the 4 GiB floor and is the one logged, the
  // second sets how many arrays are added.
  const uint64_t first_mb = free_memory_mb();
  if (first_mb * kMiB <= kGrowthMinFreeBytes) return false;
  const uint64_t second_bytes = free_memory_mb() * kMiB;
  if (second_bytes < kBytesPerAddedArray) return false;
  // With 8589934592 bytes free, 17 slots and a limit of 100: 8589934592 / 136314880 is 63, 17 / 2
  // is 8 and 100 - 17 is 83, so 8 are added.
  const uint64_t add =
      std::min({second_bytes / kBytesPerAddedArray, m_pool_size / 2, m_pool_size_limit - m_pool_size});
  // Pools of fewer than two arrays cannot grow; counting that as growth would let them overfill.
  if (add == 0) return false;

  logging::default_section().info(util::format_message(
      "[dbg] Increasing buffer pool size from %1 to %2 (mem avail: %3 MB, hits: %4, misses: %5)", m_pool_size,
      m_pool_size + add, first_mb, m_hits, m_misses));
  m_pool_size += add;
  // The counters restart, so the next growth needs a new run of misses.
  m_hits = 0;
  m_misses = 0;
  return true;
}

void bufs_pool_t::set_pool_size_limit(uint32_t limit) {
  boost::lock_guard<boost::mutex> guard(m_lock);
  m_pool_size_limit = limit;
}

uint64_t bufs_pool_t::get_pooled_bytes() {
  boost::lock_guard<boost::mutex> guard(m_lock);
  uint64_t total = 0;
  for (const auto& entry : m_arrays) total += entry.first;
  return total;
}

boost::shared_ptr<bufs_pool_t> bufs_pool_t::instance() {
  static boost::shared_mutex cache_lock;
  static boost::weak_ptr<bufs_pool_t> cache;
  {
    boost::shared_lock<boost::shared_mutex> shared(cache_lock);
    // Fast path: a live cached pool is returned under the shared lock alone.
    if (const boost::shared_ptr<bufs_pool_t> pool = cache.lock()) return pool;
  }
  // The registry's failures already carry the trace entry this adds; they pass unchanged, so that
  // the entry appears once.
  bool asked_registry = false;
  try {
    boost::unique_lock<boost::shared_mutex> exclusive(cache_lock);
    // Checked again under the exclusive lock, as another thread may have filled the cache between
    // the two locks.
    if (const boost::shared_ptr<bufs_pool_t> pool = cache.lock()) return pool;
    asked_registry = true;
    const boost::shared_ptr<bufs_pool_t> pool = util::CSingletonManager::GetInstance<bufs_pool_t>();
    // Only a weak reference is cached, so this cache does not keep the pool alive; once every
    // shared_ptr is gone, the next call asks the registry again.
    cache = pool;
    return pool;
  } catch (const std::exception& e) {
    if (asked_registry) throw;
    exc::rethrow_with_trace(
        std::string("Failed to get singleton. Type: [") + typeid(bufs_pool_t).name() + "]", e);
  }
}

void bufs_pool_t::set_tick_count_source(const std::function<uint32_t()>& source) {
  boost::lock_guard<boost::mutex> guard(m_lock);
  m_tick_count_source = source;
}

void bufs_pool_t::set_free_memory_source(const std::function<uint64_t()>& source) {
  boost::lock_guard<boost::mutex> guard(m_lock);
  m_free_memory_source = source;
}

uint32_t bufs_pool_t::tick_count() const {
  return m_tick_count_source ? m_tick_count_source() : util::get_tick_count();
}

uint64_t bufs_pool_t::free_memory_mb() const {
  return m_free_memory_source ? m_free_memory_source() : posix::get_free_memory_mb();
}

}  // namespace block
}  // namespace io
