/*
 * Drives io::buffered_io_dev_t over a recording_dev_t target that logs each call and can be made
 * to accept fewer bytes than offered. The device collects writes smaller than its cache and sends
 * larger ones straight on after filling and flushing the cache. It also flushes when its interval
 * passes, before reads unless switched off, on close, and on destruction. get_bytes_written counts
 * only bytes the target took. Flush subscribers are told after the cache is emptied. A manual
 * clock set through set_clock lets tests cross the interval to the millisecond.
 */
#include "io/buffered_io_dev.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/recording_dev.h"
#include "logging/process_log.h"
#include "logging/standard_sections.h"
#include "support/memory_receiver.h"
#include "support/what_of.h"

namespace {

using io_test::recording_dev_t;

// Letters cycling on from `first`, so consecutive writes carry distinguishable bytes.
std::string pattern(size_t n, char first = 'a') {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += static_cast<char>(first + i % 26);
  return text;
}

// A wall clock the test moves by hand.
struct manual_clock_t {
  // A fixed start value, changed only by advance_ms.
  util::filetime_t now = util::filetime_t(133590404967890000ULL);
  // The function reads `now` through this, so the clock must outlive any device that holds the
  // function.
  std::function<util::filetime_t()> source() {
    return [this] { return now; };
  }
  void advance_ms(uint64_t ms) { now.add_milliseconds(ms); }
};

TEST(BufferedIoDev, CollectsSmallWritesAndPassesLargeOnes) {
  // cache is the device's cache size, writes the sizes handed to it, target_writes the calls the
  // target must see before flush, and cached the bytes left for flush to send.
  struct Case {
    const char* name;
    size_t cache;
    std::vector<size_t> writes;
    std::vector<size_t> target_writes;
    size_t cached;
  };
  // Worked case {3, 20}: the 3 bytes are cached; the 20 would overflow, so 5 of them top the cache
  // up to 8, the cache is flushed, and the other 15 go straight to the target. In {5, 5}, 3 bytes
  // of the second write fill the cache, a write of 8 follows, and 2 bytes stay cached.
  const Case cases[] = {
      {"5 + 5 fill and flush the cache once", 8, {5, 5}, {8}, 2},
      {"larger than the cache goes directly", 8, {20}, {20}, 0},
      {"exactly the cache size is flushed at once", 8, {8}, {8}, 0},
      {"cache of 0 writes directly", 0, {3, 1}, {3, 1}, 0},
      {"rest of a large write after a flush goes directly", 8, {3, 20}, {8, 15}, 0},
      {"small writes stay cached", 8, {1, 2, 3}, {}, 6},
  };
  for (const auto& c : cases) {
    auto target = boost::make_shared<recording_dev_t>();
    io::buffered_io_dev_t device(target, c.cache, false);
    std::string all;
    for (size_t n : c.writes) {
      // Each write continues the letter cycle where the last one stopped, so the concatenation
      // forms one pattern.
      const std::string bytes = pattern(n, static_cast<char>('a' + all.size() % 26));
      all += bytes;
      EXPECT_EQ(n, device.write(bytes.data(), n)) << c.name;
    }
    // Bytes still cached have not reached the target and are not yet counted.
    EXPECT_EQ(c.target_writes, target->write_sizes()) << c.name;
    uint64_t handed = 0;
    for (size_t n : c.target_writes) handed += n;
    EXPECT_EQ(handed, device.get_bytes_written()) << c.name;

    device.flush();
    std::vector<size_t> expected = c.target_writes;
    // flush adds one more target write only when something was left in the cache.
    if (c.cached != 0) expected.push_back(c.cached);
    EXPECT_EQ(expected, target->write_sizes()) << c.name;
    EXPECT_EQ(all, target->written()) << c.name;
    EXPECT_EQ(all.size(), device.get_bytes_written()) << c.name;
  }
}

TEST(BufferedIoDev, EmptyWriteReturnsZero) {
  auto target = boost::make_shared<recording_dev_t>();
  io::buffered_io_dev_t device(target, 8, false);
  // A zero-length write touches neither the cache nor the target.
  EXPECT_EQ(0u, device.write("", 0));
  EXPECT_TRUE(target->events.empty());
}

TEST(BufferedIoDev, WriteAfterTheFlushIntervalFlushesEverythingInOneWrite) {
  auto target = boost::make_shared<recording_dev_t>();
  io::buffered_io_dev_t device(target, 8, false);
  manual_clock_t clock;
  device.set_clock(clock.source());

  device.write("abc", 3);
  // 119,999 ms is just inside the interval, and one more millisecond reaches it, so the interval
  // is 120,000 ms and reaching it exactly counts as elapsed.
  clock.advance_ms(119999);
  EXPECT_FALSE(device.flush_interval_elapsed());
  device.write("d", 1);
  EXPECT_TRUE(target->writes.empty());
  clock.advance_ms(1);
  EXPECT_TRUE(device.flush_interval_elapsed());
  // The write after the interval joins the cache, and the whole cache goes out in one call.
  device.write("e", 1);
  EXPECT_EQ(std::vector<std::string>{"abcde"}, target->writes);

  // The interval starts again at that flush.
  device.write("f", 1);
  // The interval restarted, so "f" stays cached.
  EXPECT_EQ(1u, target->writes.size());
  EXPECT_FALSE(device.flush_interval_elapsed());
}

TEST(BufferedIoDev, CounterCountsDirectAndFlushedBytesUntilReset) {
  auto target = boost::make_shared<recording_dev_t>();
  io::buffered_io_dev_t device(target, 8, false);
  // The 20-byte write bypasses the cache and is counted at once; the 3 cached bytes are counted
  // only after flush.
  device.write(pattern(20).data(), 20);
  device.write("abc", 3);
  EXPECT_EQ(20u, device.get_bytes_written());
  device.flush();
  EXPECT_EQ(23u, device.get_bytes_written());
  device.reset_bytes_written();
  EXPECT_EQ(0u, device.get_bytes_written());
}

TEST(BufferedIoDev, CloseDeliversCachedBytesBeforeClosingTheTarget) {
  auto target = boost::make_shared<recording_dev_t>();
  io::buffered_io_dev_t device(target, 8, false);
  device.write("abc", 3);
  device.close();
  // The cached bytes are written before the target is closed.
  EXPECT_EQ((std::vector<std::string>{"write 3", "close"}), target->events);
}

TEST(BufferedIoDev, TargetTakingOneByteAtATimeGetsEveryByte) {
  auto target = boost::make_shared<recording_dev_t>();
  // Each target call takes one byte, so 3 flushed and 6 direct bytes need 9 calls; the device
  // keeps calling until every byte is taken.
  target->take_per_write = 1;
  io::buffered_io_dev_t device(target, 4, false);
  const std::string direct = pattern(6, 'k');
  device.write("abc", 3);
  device.flush();
  device.write(direct.data(), direct.size());
  EXPECT_EQ("abc" + direct, target->written());
  EXPECT_EQ(9u, target->writes.size());
  EXPECT_EQ(9u, device.get_bytes_written());
}

TEST(BufferedIoDev, TargetTakingNothingFailsAndTheUntakenBytesStayCached) {
  auto target = boost::make_shared<recording_dev_t>();
  // budget caps the total the target will take, so after 2 bytes each further call accepts
  // nothing.
  target->budget = 2;
  io::buffered_io_dev_t device(target, 8, false);
  // Five bytes fit the 8-byte cache, so the failure appears only at flush.
  device.write("abcde", 5);
  EXPECT_EQ(
      "Failed to flush buffered io device cache: the target device accepted 0 of the remaining 3 bytes (2 "
      "bytes "
      "taken before).",
      what_of([&] { device.flush(); }));
  // The two bytes taken are counted and leave the cache; the other three stay for the next flush.
  EXPECT_EQ(2u, device.get_bytes_written());

  // With the cap lifted, a second flush delivers the remaining three bytes.
  target->budget = SIZE_MAX;
  device.flush();
  EXPECT_EQ("abcde", target->written());
  EXPECT_EQ(5u, device.get_bytes_written());
}

TEST(BufferedIoDev, DirectWriteToATargetTakingNothingFails) {
  auto target = boost::make_shared<recording_dev_t>();
  target->budget = 0;
  // With a cache of 2, the 5-byte write goes directly to the target, so the refusal surfaces from
  // write itself.
  io::buffered_io_dev_t device(target, 2, false);
  EXPECT_EQ(
      "Failed to write to the target of buffered io device: the target device accepted 0 of the remaining 5 "
      "bytes "
      "(0 bytes taken before).",
      what_of([&] { device.write("abcde", 5); }));
  EXPECT_EQ(0u, device.get_bytes_written());
}

TEST(BufferedIoDev, ReadFlushesFirstUnlessSwitchedOff) {
  // no_flush is the third constructor argument; true skips the flush before a read.
  for (const bool no_flush : {false, true}) {
    auto target = boost::make_shared<recording_dev_t>();
    target->input = "xy";
    {
      io::buffered_io_dev_t device(target, 8, no_flush);
      device.write("abc", 3);
      char buffer[4];
      EXPECT_EQ(2u, device.read(buffer, sizeof buffer));
      const std::vector<std::string> expected =
          no_flush ? std::vector<std::string>{"read 2"} : std::vector<std::string>{"write 3", "read 2"};
      EXPECT_EQ(expected, target->events) << no_flush;
      // Flushing before the device leaves its scope gives the destructor nothing to write.
      device.flush();
    }
  }
}

// Counts on_flush calls and, when built with fail set, throws after counting.
class counting_subscriber_t : public io::flush_subscriber_t {
 public:
  explicit counting_subscriber_t(bool fail = false) : fail_(fail) {}
  void on_flush() override {
    ++calls;
    if (fail_) throw std::runtime_error("subscriber failed");
  }
  int calls = 0;

 private:
  bool fail_;
};

TEST(BufferedIoDev, SubscribersAreToldAfterEveryFlush) {
  auto target = boost::make_shared<recording_dev_t>();
  io::buffered_io_dev_t device(target, 8, false);
  auto kept = boost::make_shared<counting_subscriber_t>();
  auto released = boost::make_shared<counting_subscriber_t>();
  // Releasing `released` between the flushes shows the device does not need it alive; kept hears
  // both flushes.
  device.subscribe(kept);
  device.subscribe(released);
  device.flush();
  released.reset();
  device.flush();
  EXPECT_EQ(2, kept->calls);

  auto failing = boost::make_shared<counting_subscriber_t>(true);
  auto later = boost::make_shared<counting_subscriber_t>();
  device.subscribe(failing);
  device.subscribe(later);
  device.write("abc", 3);
  // The throw is wrapped with a "--tr:" line and stops the notification, so `later`, subscribed
  // after `failing`, is never called.
  EXPECT_EQ("subscriber failed\n--tr:Failed to notify subscribers about flush of buffered io device cache.",
            what_of([&] { device.flush(); }));
  EXPECT_EQ(0, later->calls);
  // The cache was emptied before the subscribers were told.
  EXPECT_EQ("abc", target->written());
}

TEST(BufferedIoDev, CacheAwareTargetChoosesTheCacheSize) {
  // A target that also implements cache_aware_dev_t is asked for the cache size with the requested
  // 8 and answers 2.
  struct aware_dev_t : recording_dev_t, io::cache_aware_dev_t {
    size_t get_cache_size(size_t requested) override {
      asked = requested;
      return 2;
    }
    size_t asked = 0;
  };
  auto target = boost::make_shared<aware_dev_t>();
  io::buffered_io_dev_t device(boost::shared_ptr<io::io_dev_t>(target), 8, false);
  EXPECT_EQ(8u, target->asked);
  device.write("abc", 3);
  // With the cache cut to 2, a 3-byte write passes straight through.
  EXPECT_EQ(std::vector<std::string>{"abc"}, target->writes);
}

TEST(BufferedIoDev, DestructionDeliversCachedBytesAndLogsWhatFails) {
  // The "start" record is cleared, so the check below sees only what the destructors log.
  const auto receiver = boost::make_shared<logging_test::memory_receiver_t>();
  const auto log = logging::log_t::instance();
  log->set_receiver(receiver);
  logging::default_section().info("start");
  receiver->records.clear();

  auto target = boost::make_shared<recording_dev_t>();
  { io::buffered_io_dev_t(target, 8, false).write("abc", 3); }
  EXPECT_EQ("abc", target->written());

  auto refusing = boost::make_shared<recording_dev_t>();
  // The refusing target makes the destructor's flush fail; the failure is logged as two error
  // records instead of being thrown.
  refusing->budget = 0;
  { io::buffered_io_dev_t(refusing, 8, false).write("xy", 2); }
  { io::buffered_io_dev_t(target, 8, false); }
  // Detaching the receiver before the check keeps later log output out of it.
  log->set_receiver(logging::receiver_ptr_t());

  EXPECT_EQ(
      (std::vector<std::string>{
          "cli      | TCP/IP send cache is not empty and will be cleared in destructor.",
          "cli      | TCP/IP send cache is not empty and will be cleared in destructor.",
          "         | ERR |Failed to destroy buffered io device",
          "         | ERR |Failed to flush buffered io device cache: the target device accepted 0 of the "
          "remaining 2 bytes (0 bytes taken before).",
      }),
      logging_test::record_bodies(*receiver));
}

TEST(WriteCache, AppendTakesWhatFitsAndConsumeKeepsTheRest) {
  // A cache that holds 4 bytes.
  io::write_cache_t cache(4);
  const char* src = "abcdef";
  size_t n = 6;
  // append copies what fits and moves src and n past it: 4 of the 6 bytes are taken, src now
  // points at 'e', and n is 2.
  cache.append(src, n);
  EXPECT_TRUE(cache.full());
  EXPECT_EQ(2u, n);
  EXPECT_EQ('e', *src);
  EXPECT_TRUE(cache.would_overflow(1));
  // consume drops the first 3 cached bytes, leaving "d".
  cache.consume(3);
  const char* data = nullptr;
  size_t size = 0;
  cache.get(data, size);
  EXPECT_EQ("d", std::string(data, size));
  cache.clear();
  EXPECT_TRUE(cache.empty());
}

}  // namespace
