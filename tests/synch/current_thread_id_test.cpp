/*
 * Checks that synch::GetCurrentThreadId matches util::get_current_thread_id on this thread and on
 * another, whose id must differ; seen and expected start unequal so an unrun lambda fails.
 */
#include "synch/current_thread_id.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/process_clock.h"

namespace {

TEST(CurrentThreadId, IsTheLibraryThreadId) {
  EXPECT_EQ(util::get_current_thread_id(), synch::GetCurrentThreadId());
  uint32_t seen = 0;
  uint32_t expected = 1;
  std::thread other([&] {
    seen = synch::GetCurrentThreadId();
    expected = util::get_current_thread_id();
  });
  other.join();
  EXPECT_EQ(expected, seen);
  EXPECT_NE(synch::GetCurrentThreadId(), seen);
}

}  // namespace
