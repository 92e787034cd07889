#include "base/sec_allocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

// This binary replaces the global allocation functions so that a test can look at a block the moment
// it is freed, which is the only time a wipe-before-free can be observed.
namespace {

struct Block {
  void* address;
  std::size_t size;
};

constexpr std::size_t kMaxWatched = 64;
bool g_watching = false;
Block g_live[kMaxWatched];  // blocks allocated while watching
std::size_t g_live_count = 0;
std::size_t g_freed_bytes = 0;    // bytes of watched blocks freed so far
std::size_t g_freed_nonzero = 0;  // of those, bytes that were not zero when freed

void* allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (g_watching && g_live_count < kMaxWatched) g_live[g_live_count++] = {block, size};
  return block;
}

void release(void* block) noexcept {
  for (std::size_t i = 0; i < g_live_count; ++i) {
    if (g_live[i].address != block) continue;
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t b = 0; b < g_live[i].size; ++b) g_freed_nonzero += bytes[b] != 0;
    g_freed_bytes += g_live[i].size;
    g_live[i] = g_live[--g_live_count];
    break;
  }
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

namespace {

class SecAllocator : public ::testing::Test {
 protected:
  void SetUp() override {
    g_live_count = g_freed_bytes = g_freed_nonzero = 0;
    g_watching = true;
  }
  void TearDown() override { g_watching = false; }
};

using wiping_vector = std::vector<char, crypto::sec_allocator_t<char>>;

TEST_F(SecAllocator, ReleaseWipesTheWholeBlockNotOnlyTheUsedPart) {
  {
    wiping_vector secret(64, 's');
    secret.resize(3);  // the other 61 bytes of the block still hold 's'
    ASSERT_EQ(secret.capacity(), 64u);
  }
  EXPECT_EQ(g_freed_bytes, 64u);
  EXPECT_EQ(g_freed_nonzero, 0u);
}

TEST_F(SecAllocator, GrowingWipesTheBlockItMovesAwayFrom) {
  wiping_vector secret(8, 's');
  secret.resize(1000, 't');
  EXPECT_EQ(g_freed_bytes, 8u);
  EXPECT_EQ(g_freed_nonzero, 0u);
  EXPECT_EQ(secret[0], 's');
  EXPECT_EQ(secret[999], 't');
}

TEST_F(SecAllocator, PlainAllocatorLeavesTheBytesForComparison) {
  // Shows that the watch above can see bytes left behind.
  { std::vector<char> plain(16, 's'); }
  EXPECT_EQ(g_freed_bytes, 16u);
  EXPECT_GT(g_freed_nonzero, 0u);
}

}  // namespace
