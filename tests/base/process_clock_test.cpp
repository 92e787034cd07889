/*
 * Tests for the util process and clock helpers. Thread ids are pthread_self cut to 32 bits and
 * convert to and from decimal text. The tick count is wall-clock milliseconds taken from a timeval
 * and wrapping at 2^32. Sleeping waits at least the given time and returns at once for zero or
 * negative values.
 */
#include "base/process_clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "exc/runtime_exc.h"

namespace {

// The cast keeps only the low 32 bits of pthread_self, which is the value the thread id is
// compared with.
uint32_t truncated_pthread_self() { return static_cast<uint32_t>(pthread_self()); }

TEST(ProcessClock, ProcessIdIsGetpid) { EXPECT_EQ(getpid(), util::get_current_process_id()); }

TEST(ProcessClock, ThreadIdsDifferBetweenThreadsAndStayStable) {
  const uint32_t main_id = util::get_current_thread_id();
  EXPECT_EQ(truncated_pthread_self(), main_id);
  EXPECT_EQ(main_id, util::get_current_thread_id());

  // Distinct starting values, so a thread that never ran would fail the equality checks below.
  uint32_t other_id = 0;
  uint32_t other_expected = 1;
  uint32_t other_again = 2;
  std::thread other([&] {
    other_id = util::get_current_thread_id();
    other_expected = truncated_pthread_self();
    other_again = util::get_current_thread_id();
  });
  other.join();
  EXPECT_EQ(other_expected, other_id);
  EXPECT_EQ(other_id, other_again);
  EXPECT_NE(main_id, other_id);
}

TEST(ProcessClock, ThreadIdText) {
  EXPECT_EQ("1", util::thread_id_to_string(1));
  EXPECT_EQ("0", util::thread_id_to_string(0));
  EXPECT_EQ("4294967295", util::thread_id_to_string(4294967295u));
}

TEST(ProcessClock, ThreadIdFromText) {
  EXPECT_EQ(42, util::thread_id_from_string("42"));
  EXPECT_EQ(4294967295, util::thread_id_from_string("4294967295"));
  for (const char* text : {"", "abc"}) {
    try {
      util::thread_id_from_string(text);
      ADD_FAILURE() << "no exception for [" << text << "]";
    } catch (const exc::runtime_exc_t& e) {
      // An unparsable id reports its text inside brackets, and an empty string gives "[]".
      EXPECT_EQ(std::string("Cannot convert string value to signed integer. Given string: [") + text + "].",
                e.what());
    }
  }
}

TEST(ProcessClock, TickCountFromWallClock) {
  struct Case {
    time_t sec;
    suseconds_t usec;
    uint32_t expected;
  };
  // Trace: 4294967 s and 295000 µs make 4294967295 ms, which is 2^32 - 1. One more millisecond
  // wraps to 0, and 297500 µs gives 4294967297.5 ms, which after the cut and the wrap is 1.
  const Case cases[] = {
      {0, 0, 0},
      {1, 999, 1000},  // sub-millisecond part is cut, not rounded
      {1, 1999, 1001},
      {4294967, 295000, 4294967295u},
      {4294967, 296000, 0},  // wraps at 2^32 milliseconds
      {4294967, 297500, 1},
  };
  for (const Case& c : cases) {
    timeval tv{};
    tv.tv_sec = c.sec;
    tv.tv_usec = c.usec;
    EXPECT_EQ(c.expected, util::detail::tick_count_from_timeval(tv)) << c.sec << "." << c.usec;
  }
}

TEST(ProcessClock, TickCountFollowsWallClock) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  const uint32_t before = util::detail::tick_count_from_timeval(tv);
  const uint32_t now = util::get_tick_count();
  // Unsigned subtraction gives the elapsed ticks even if the counter wrapped between the two
  // readings.
  EXPECT_LT(static_cast<uint32_t>(now - before), 1000u);
}

TEST(ProcessClock, SleepOfZeroOrLessReturnsAtOnce) {
  for (int ms : {0, -5}) {
    const auto start = std::chrono::steady_clock::now();
    util::sleep_ms(ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20)) << ms;
  }
}

TEST(ProcessClock, SleepWaitsAtLeastTheGivenTime) {
  const auto start = std::chrono::steady_clock::now();
  util::sleep_ms(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

}  // namespace
