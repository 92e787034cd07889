/*
 * Tests io::block::bufs_pool_t, a pool of char arrays limited in count and in capacity range, and
 * CPooledBuf, which draws arrays from a pool and gives them back. A request is served by the
 * smallest pooled array that fits, or by a new array when none fits. Returned arrays are kept
 * while they are in range and the pool has room; a full pool trades its smallest array only for a
 * larger one. Tick count, free memory and size limit are set on the pool so its growth rule can be
 * tested deterministically. The process-wide pool comes from the singleton manager.
 */
#include "io/bufs_pool.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "io/pooled_buf.h"
#include "logging/process_log.h"
#include "logging/standard_sections.h"
#include "support/memory_receiver.h"
#include "support/what_of.h"
#include "text/singleton_manager.h"

namespace {

using io::block::bufs_pool_t;
using io::block::CPooledBuf;
using io::block::pooled_array_ptr_t;

// An array built with the given count, ready to put into a pool.
pooled_array_ptr_t array_of(size_t capacity) { return boost::make_shared<cnt::array_t<char>>(capacity); }

TEST(BufsPool, HandsOutTheSmallestPooledArrayThatFits) {
  bufs_pool_t pool;
  const auto small = array_of(65536), middle = array_of(131072), large = array_of(262144);
  pool.put_buffer(large);
  pool.put_buffer(small);
  pool.put_buffer(middle);
  EXPECT_EQ(65536u + 131072u + 262144u, pool.get_pooled_bytes());

  // 100000 needs more than 65536, so the 131072 array is the smallest fit, and it is handed out at
  // full size.
  EXPECT_EQ(middle, pool.get_buffer(100000));
  EXPECT_EQ(middle->capacity(), middle->size());
  // 131073 exceeds middle, which leaves only large.
  EXPECT_EQ(large, pool.get_buffer(131073));
  // Nothing fits any more: a new array of exactly the size asked for.
  const auto fresh = pool.get_buffer(100000);
  EXPECT_NE(small, fresh);
  EXPECT_EQ(100000u, fresh->size());
  // Only small is still pooled.
  EXPECT_EQ(65536u, pool.get_pooled_bytes());
}

TEST(BufsPool, ExactRequestsTakeOnlyTheSameCapacity) {
  bufs_pool_t pool;
  const auto pooled = array_of(131072);
  pool.put_buffer(pooled);
  // get_exact_buffer passes over a larger pooled array and makes a new one.
  EXPECT_NE(pooled, pool.get_exact_buffer(100000));
  EXPECT_EQ(pooled, pool.get_exact_buffer(131072));
}

TEST(BufsPool, EqualCapacitiesAreHandedOutOldestFirst) {
  bufs_pool_t pool;
  const auto first = array_of(65536), second = array_of(65536);
  pool.put_buffer(first);
  pool.put_buffer(second);
  EXPECT_EQ(first, pool.get_buffer(65536));
  EXPECT_EQ(second, pool.get_buffer(65536));
}

TEST(BufsPool, KeepsOnlyCapacitiesInItsRange) {
  struct Case {
    size_t capacity;
    bool kept;
  };
  // The default pool keeps 65536 through 68157439 and refuses 68157440, so the upper bound is
  // exclusive when keeping arrays.
  for (const Case& c : {Case{65535, false}, Case{65536, true}, Case{68157439, true}, Case{68157440, false}}) {
    bufs_pool_t pool;
    pool.put_buffer(array_of(c.capacity));
    EXPECT_EQ(c.kept ? c.capacity : 0u, pool.get_pooled_bytes()) << c.capacity;
  }
}

TEST(BufsPool, RequestsOutsideTheRangeGetNewArrays) {
  // Room for 2 arrays, with capacities from 65536 up to 131072.
  bufs_pool_t pool(2, 65536, 131072);
  pool.put_buffer(array_of(65536));
  // 1000 is below the minimum, so a new array is made and the pooled one stays.
  const auto small = pool.get_buffer(1000);
  EXPECT_EQ(1000u, small->size());
  EXPECT_EQ(65536u, pool.get_pooled_bytes());
  // The maximum itself is served, though an array of that capacity is never kept.
  EXPECT_EQ(131072u, pool.get_buffer(131072)->size());
  pool.put_buffer(array_of(131072));
  EXPECT_EQ(65536u, pool.get_pooled_bytes());
}

TEST(BufsPool, GivenBackArraysAreExtendedToTheirCapacity) {
  bufs_pool_t pool;
  auto array = array_of(65536);
  // Shrunk to size 10 before it is returned; the pool restores the size to the capacity.
  array->resize(10);
  pool.put_buffer(array);
  EXPECT_EQ(65536u, pool.get_buffer(65536)->size());
}

TEST(BufsPool, FullPoolReplacesOnlyItsSmallestArrayWithALargerOne) {
  // Room for two arrays.
  bufs_pool_t pool(2, 65536, 68157440);
  pool.put_buffer(array_of(131072));
  pool.put_buffer(array_of(262144));
  // Once full, a second 131072 is refused because it is not larger than the smallest. Then 65536
  // is refused, and 524288 replaces one 131072.
  pool.put_buffer(array_of(131072));
  EXPECT_EQ(131072u + 262144u, pool.get_pooled_bytes());
  pool.put_buffer(array_of(65536));
  EXPECT_EQ(131072u + 262144u, pool.get_pooled_bytes());
  pool.put_buffer(array_of(524288));
  EXPECT_EQ(262144u + 524288u, pool.get_pooled_bytes());
}

TEST(BufsPool, GetBufferCopyCopiesTheSource) {
  bufs_pool_t pool;
  const auto array = pool.get_buffer_copy(3, "abc");
  EXPECT_EQ("abc", std::string(array->begin(), array->end()));
}

// Fills the default pool with 17 arrays of 64 KiB and makes `misses` requests it cannot serve.
void fill_and_miss(bufs_pool_t& pool, int misses) {
  // The first case of DoesNotGrowWithoutTheConditions shows that 17 arrays fill a pool at its
  // default limit.
  for (int i = 0; i < 17; ++i) pool.put_buffer(array_of(65536));
  // 1 MiB exceeds every pooled array, so each request is a miss.
  for (int i = 0; i < misses; ++i) pool.get_buffer(1048576);
}

TEST(BufsPool, FullPoolThatKeepsMissingGrowsAtMostOnceASecond) {
  const auto receiver = boost::make_shared<logging_test::memory_receiver_t>();
  const auto log = logging::log_t::instance();
  log->set_receiver(receiver);
  logging::default_section().info("start");
  receiver->records.clear();

  bufs_pool_t pool;
  // Ticks and free memory come from the test; the 8192 returned here appears in the log as MB.
  uint32_t ticks = 5000;
  pool.set_tick_count_source([&] { return ticks; });
  pool.set_free_memory_source([] { return uint64_t(8192); });
  pool.set_pool_size_limit(64);
  fill_and_miss(pool, 17);
  // Three hits take arrays out, and putting three back refills the pool to 17.
  for (int i = 0; i < 3; ++i) pool.get_buffer(65536);  // hits
  for (int i = 0; i < 3; ++i) pool.put_buffer(array_of(65536));

  // Full with 17: the next array grows the pool by 17 / 2 and is kept.
  pool.put_buffer(array_of(65536));
  EXPECT_EQ(18u * 65536u, pool.get_pooled_bytes());

  // Misses again, but within the same second: no growth, the array is refused.
  for (int i = 0; i < 7; ++i) pool.put_buffer(array_of(65536));
  for (int i = 0; i < 25; ++i) pool.get_buffer(1048576);
  // 999 ticks is under a second since the growth, so the new misses cannot trigger another one
  // yet.
  ticks += 999;
  pool.put_buffer(array_of(65536));
  EXPECT_EQ(25u * 65536u, pool.get_pooled_bytes());
  log->set_receiver(logging::receiver_ptr_t());

  // The single growth is logged at debug level with its counts: 17 plus 17 / 2 = 8 gives 25.
  EXPECT_EQ((std::vector<std::string>{
                "         | [dbg] Increasing buffer pool size from 17 to 25 (mem avail: 8192 MB, "
                "hits: 3, misses: 17)"}),
            logging_test::record_bodies(*receiver));
}

TEST(BufsPool, DoesNotGrowWithoutTheConditions) {
  struct Case {
    const char* name;
    uint32_t limit;
    int misses;
    int hits;
    uint64_t free_mb;
  };
  // Each case breaks one condition: a limit equal to the current count, only 16 misses, 1700 hits
  // against 17 misses, or less than 4096 MB free.
  const Case cases[] = {
      {"default limit", 17, 17, 0, 8192},
      {"too few misses", 64, 16, 0, 8192},
      {"enough hits", 64, 17, 1700, 8192},
      {"less than 4 GiB free", 64, 17, 0, 4095},
  };
  for (const auto& c : cases) {
    bufs_pool_t pool;
    pool.set_tick_count_source([] { return uint32_t(5000); });
    pool.set_free_memory_source([&] { return c.free_mb; });
    pool.set_pool_size_limit(c.limit);
    fill_and_miss(pool, c.misses);
    for (int i = 0; i < c.hits; ++i) {
      // Each hit takes an array and puts it back, so the pool stays at 17.
      pool.put_buffer(pool.get_buffer(65536));
    }
    pool.put_buffer(array_of(65536));
    // Without growth, the extra array is refused.
    EXPECT_EQ(17u * 65536u, pool.get_pooled_bytes()) << c.name;
  }
}

TEST(BufsPool, InstanceNeedsTheSingletonRegistry) {
  const std::string expected =
      "Singleton manager is not initialized\n"
      "--tr:Failed to get singleton. Type: [N2io5block11bufs_pool_tE]";
  // Without the singleton manager, default-constructing CPooledBuf fails while fetching the pool;
  // the message names bufs_pool_t by its mangled type name.
  EXPECT_EQ(expected, what_of([] { CPooledBuf buffer; }));
  EXPECT_THROW(bufs_pool_t::instance(), util::CSingletonManagerIsNotInitializedExc);

  // After Init, instance() and GetInstance return one shared pool, and a default CPooledBuf holds
  // it with no storage.
  util::CSingletonManager::Init();
  const auto first = bufs_pool_t::instance();
  EXPECT_EQ(first, bufs_pool_t::instance());
  EXPECT_EQ(first, util::CSingletonManager::GetInstance<bufs_pool_t>());
  CPooledBuf buffer;
  EXPECT_EQ(first, buffer.GetPool());
  EXPECT_EQ(0u, buffer.size());
  EXPECT_EQ(nullptr, buffer.data());
  // Dispose undoes Init at the end of the test.
  util::CSingletonManager::Dispose();
}

TEST(PooledBuf, ResizeWithinASolelyHeldArrayKeepsTheStorage) {
  auto pool = boost::make_shared<bufs_pool_t>();
  CPooledBuf buffer(70000, pool);
  const void* storage = buffer.data();
  buffer.resize(10);
  // Growing back within the array's capacity reuses it, since nothing else holds the array.
  buffer.resize(70000);
  EXPECT_EQ(storage, buffer.data());
  EXPECT_EQ(70000u, buffer.size());
}

TEST(PooledBuf, GrowingMovesTheDataAndGivesTheOldArrayBack) {
  auto pool = boost::make_shared<bufs_pool_t>();
  CPooledBuf buffer(65536, pool);
  std::memcpy(buffer.data(), "abc", 3);
  // One byte past the array makes the contents move to a larger array, and the old 65536 array
  // goes to the pool.
  buffer.resize(65537);
  // Twice the old size, taken from the pool.
  EXPECT_EQ("abc", std::string(static_cast<const char*>(buffer.data()), 3));
  EXPECT_EQ(65537u, buffer.size());
  EXPECT_EQ(65536u, pool->get_pooled_bytes());
}

TEST(PooledBuf, SharedArraysAreNeitherChangedNorGivenBack) {
  auto pool = boost::make_shared<bufs_pool_t>();
  CPooledBuf first(65536, pool);
  std::memcpy(first.data(), "abc", 3);
  {
    CPooledBuf second(100, pool);
    // After the assignment both buffers share one array.
    second = first;
    EXPECT_EQ(first.data(), second.data());
    // Resizing a shared array gives second an array of its own instead of changing first's.
    second.resize(3);
    std::memcpy(second.data(), "xyz", 3);
    EXPECT_NE(first.data(), second.data());
  }
  EXPECT_EQ("abc", std::string(static_cast<const char*>(first.data()), 3));
  // The second buffer's own array, grown by the factor of 2, went back; the shared one did not.
  EXPECT_EQ(131072u, pool->get_pooled_bytes());
  { CPooledBuf third = first; }
  // A copy destroyed while first still holds the array gives nothing back.
  EXPECT_EQ(131072u, pool->get_pooled_bytes());
}

TEST(PooledBuf, DestroyingTheSoleHolderGivesTheArrayBack) {
  auto pool = boost::make_shared<bufs_pool_t>();
  {
    // Create returns a pointer-owned buffer; leaving the scope drops the only holder, which
    // returns the 70000 array.
    const auto buffer = CPooledBuf::Create(70000, pool);
    EXPECT_EQ(70000u, buffer->size());
  }
  EXPECT_EQ(70000u, pool->get_pooled_bytes());
}

}  // namespace
