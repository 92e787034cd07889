#include "base/sec_allocator.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/allocation_watch.h"

namespace {

// A wipe-before-free can only be observed the moment a block is freed.
class SecAllocator : public ::testing::Test {
 protected:
  crypto_test::allocation_watch_t m_watch;
};

using wiping_vector = std::vector<char, crypto::sec_allocator_t<char>>;

TEST_F(SecAllocator, ReleaseWipesTheWholeBlockNotOnlyTheUsedPart) {
  {
    wiping_vector secret(64, 's');
    secret.resize(3);  // the other 61 bytes of the block still hold 's'
    ASSERT_EQ(secret.capacity(), 64u);
  }
  EXPECT_EQ(m_watch.freed_bytes(), 64u);
  EXPECT_EQ(m_watch.freed_nonzero(), 0u);
}

TEST_F(SecAllocator, GrowingWipesTheBlockItMovesAwayFrom) {
  wiping_vector secret(8, 's');
  secret.resize(1000, 't');
  EXPECT_EQ(m_watch.freed_bytes(), 8u);
  EXPECT_EQ(m_watch.freed_nonzero(), 0u);
  EXPECT_EQ(secret[0], 's');
  EXPECT_EQ(secret[999], 't');
}

TEST_F(SecAllocator, PlainAllocatorLeavesTheBytesForComparison) {
  // Shows that the watch above can see bytes left behind.
  { std::vector<char> plain(16, 's'); }
  EXPECT_EQ(m_watch.freed_bytes(), 16u);
  EXPECT_GT(m_watch.freed_nonzero(), 0u);
}

}  // namespace
