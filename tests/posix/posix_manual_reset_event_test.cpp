/*
 * Tests posix_manual_reset_event_t, an event that stays set until Reset or WaitAndReset, with
 * waits bounded in milliseconds: 0 only tests the state and -1 waits without limit. One event can
 * be linked to another as a signaller through SetSignalledConditionEvent. WaitForAny waits on a
 * list of events and returns the index of one that is set, or -1 on timeout. Thread tests start a
 * setter or waiters and check both results and elapsed time, since a lost wake-up shows only as a
 * long wait.
 */
#include "posix/posix_manual_reset_event.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <thread>
#include <vector>

#include "base/process_clock.h"

namespace {

using posix::posix_manual_reset_event_t;
using event_ptr_t = boost::shared_ptr<posix_manual_reset_event_t>;
using clock_type = std::chrono::steady_clock;

event_ptr_t make_event(bool set = false) { return boost::make_shared<posix_manual_reset_event_t>(set); }

long long ms_since(clock_type::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
}

TEST(ManualResetEvent, ZeroWaitTestsTheStateAndOnlyWaitAndResetConsumesIt) {
  posix_manual_reset_event_t event(false);
  const auto start = clock_type::now();
  // An unset event with limit 0 returns false at once, well under 50 ms.
  EXPECT_FALSE(event.Wait(0));
  EXPECT_LT(ms_since(start), 50);

  event.Set();
  // Wait leaves the event set; WaitAndReset returns true and clears it, so a second WaitAndReset
  // finds nothing.
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.WaitAndReset(0));
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.WaitAndReset(0));

  posix_manual_reset_event_t initially_set(true);
  EXPECT_TRUE(initially_set.IsSet());
  initially_set.Reset();
  EXPECT_FALSE(initially_set.Wait(0));
}

TEST(ManualResetEvent, OneSetReleasesEveryWaiter) {
  posix_manual_reset_event_t event(false);
  bool first = false;
  bool second = false;
  // Set may run before either thread starts waiting; because the event stays set, both waits still
  // return true.
  std::thread a([&] { first = event.Wait(10000); });
  std::thread b([&] { second = event.Wait(10000); });
  event.Set();
  a.join();
  b.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

TEST(ManualResetEvent, UnlimitedWaitsReturnWhenAnotherThreadSets) {
  // -1 is the unlimited wait; a limit below it counts as -1 instead of failing at once.
  for (const int limit : {-1, -5}) {
    SCOPED_TRACE(limit);
    posix_manual_reset_event_t event(false);
    // The setter sleeps before Set, so a true result after that delay means the wait blocked until
    // the Set; 10 ms of slack allows for timer granularity.
    const int delay_ms = limit == -1 ? 1000 : 100;
    const auto start = clock_type::now();
    std::thread setter([&] {
      util::sleep_ms(delay_ms);
      event.Set();
    });
    EXPECT_TRUE(event.Wait(limit));
    EXPECT_GE(ms_since(start), delay_ms - 10);
    setter.join();
  }
}

TEST(ManualResetEvent, TimedWaitRunsOutWhenNobodySets) {
  posix_manual_reset_event_t event(false);
  const auto start = clock_type::now();
  // Limit 100 with nobody setting returns false after at least 100 ms.
  EXPECT_FALSE(event.Wait(100));
  EXPECT_GE(ms_since(start), 100);
}

TEST(ManualResetEvent, LinkingASetEventSetsTheSignallerAtOnceWithoutKeepingIt) {
  auto set_event = make_event(true);
  auto signaller = make_event();
  // The event is already set, so the signaller is set at once and not stored in the condition set.
  set_event->SetSignalledConditionEvent(signaller);
  EXPECT_TRUE(signaller->IsSet());
  EXPECT_TRUE(set_event->GetConditionEventSet().empty());

  auto unset_event = make_event();
  auto second = make_event();
  unset_event->SetSignalledConditionEvent(second);
  // Linking the same signaller twice stores it once.
  unset_event->SetSignalledConditionEvent(second);
  EXPECT_EQ(1u, unset_event->GetConditionEventSet().size());
  EXPECT_FALSE(second->IsSet());
  unset_event->Set();
  EXPECT_TRUE(second->IsSet());
}

TEST(WaitForAny, ReturnsTheLowestSetIndexAndLeavesTimedOutAlone) {
  bool timed_out = false;
  // Entries 1 and 2 are both set; the lower index wins.
  EXPECT_EQ(1, posix_manual_reset_event_t::WaitForAny({make_event(), make_event(true), make_event(true)},
                                                      1000, &timed_out));
  EXPECT_FALSE(timed_out);
}

TEST(WaitForAny, TimesOutWithMinusOne) {
  struct Case {
    size_t events;
    int limit;
  };
  // An empty list still waits out the limit rather than returning at once.
  for (const Case& c : {Case{0, 100}, Case{2, 100}}) {
    SCOPED_TRACE(c.events);
    std::vector<event_ptr_t> events;
    for (size_t i = 0; i < c.events; ++i) events.push_back(make_event());
    bool timed_out = false;
    const auto start = clock_type::now();
    EXPECT_EQ(-1, posix_manual_reset_event_t::WaitForAny(events, c.limit, &timed_out));
    EXPECT_GE(ms_since(start), c.limit);
    EXPECT_TRUE(timed_out);
  }
}

TEST(WaitForAny, WakesWhenAnotherThreadSetsAndLeavesNoSignallerBehind) {
  auto a = make_event();
  auto b = make_event();
  bool timed_out = false;
  // Two timeouts, one in each order, come before the real wait, so any signallers they leave would
  // show in the size checks below.
  EXPECT_EQ(-1, posix_manual_reset_event_t::WaitForAny({a, b}, 10, &timed_out));
  EXPECT_EQ(-1, posix_manual_reset_event_t::WaitForAny({b, a}, 10, &timed_out));

  std::thread setter([&] {
    util::sleep_ms(50);
    b->Set();
  });
  timed_out = false;
  // b is set 50 ms later from another thread, so its index 1 is returned.
  EXPECT_EQ(1, posix_manual_reset_event_t::WaitForAny({a, b}, 10000, &timed_out));
  EXPECT_FALSE(timed_out);
  setter.join();

  // After these three calls each event may keep at most one signaller, so the sets do not grow
  // with every wait.
  EXPECT_LE(a->GetConditionEventSet().size(), 1u);
  EXPECT_LE(b->GetConditionEventSet().size(), 1u);
}

TEST(WaitForAny, ConcurrentWaitersOnTheSameEventsAllWake) {
  auto a = make_event();
  auto b = make_event();
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    posix_manual_reset_event_t ready1(false);
    posix_manual_reset_event_t ready2(false);
    int result1 = -2;
    int result2 = -2;
    const auto start = clock_type::now();
    std::thread waiter1([&] {
      // Each waiter sets its ready event just before entering WaitForAny, so the main thread knows
      // both threads have started.
      ready1.Set();
      result1 = posix_manual_reset_event_t::WaitForAny({a, b}, 10000, nullptr);
    });
    std::thread waiter2([&] {
      ready2.Set();
      result2 = posix_manual_reset_event_t::WaitForAny({a, b}, 10000, nullptr);
    });
    ASSERT_TRUE(ready1.Wait(10000));
    ASSERT_TRUE(ready2.Wait(10000));
    // Not needed for the outcome: it only lets both waiters reach their wait more often than not.
    util::sleep_ms(2);
    b->Set();
    waiter1.join();
    waiter2.join();
    // A lost wake-up shows as a 10 s wait: stop at the first round that has one.
    ASSERT_EQ(1, result1);
    ASSERT_EQ(1, result2);
    ASSERT_LT(ms_since(start), 5000);
    // Reset so the next round's waiters block on b again.
    b->Reset();
  }
  // After 50 rounds of two waiters each, neither event keeps a signaller.
  EXPECT_TRUE(a->GetConditionEventSet().empty());
  EXPECT_TRUE(b->GetConditionEventSet().empty());
}

}  // namespace
