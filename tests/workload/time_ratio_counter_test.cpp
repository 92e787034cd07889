/*
 * Tests the CTimeRatioCounter state machine through the test peer. Start and Resume lead to
 * running, and Pause and Stop lead to stopped, from any state listed in the table. Restarting a
 * running counter keeps its start time, and stopping an already stopped counter only stores the
 * new amount and stamp. An amount passed to Stop moves into the total on the next Start, exactly
 * once.
 */
#include "workload/time_ratio_counter.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include <functional>
#include <string>

#include "workload/time_ratio_counter_peer.h"

namespace {

using workload::CTimeRatioCounter;
using Peer = workload::CTimeRatioCounterTestPeer;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

// These are the state codes the peer reads from the counter.
const int32_t kNew = 0;
const int32_t kRunning = 1;
const int32_t kStopped = 2;

// Reaches the requested state through real transitions, stopping at a fixed stamp when the
// requested state is stopped.
boost::shared_ptr<CTimeRatioCounter> counter_in(int32_t state) {
  auto counter = boost::make_shared<CTimeRatioCounter>(boost::none);
  if (state != kNew) counter->Start();
  if (state == kStopped) counter->Stop(time_from_string("2026-01-01 00:00:00"));
  return counter;
}

TEST(TimeRatioCounter, StateTable) {
  const ptime t = time_from_string("2026-02-03 04:05:06");
  struct Case {
    std::string operation;
    std::function<void(CTimeRatioCounter&)> apply;
    int32_t from;
    int32_t to;
  };
  const auto start = [](CTimeRatioCounter& c) { c.Start(); };
  const auto resume = [](CTimeRatioCounter& c) { c.Resume(); };
  const auto pause = [](CTimeRatioCounter& c) { c.Pause(); };
  const auto stop = [t](CTimeRatioCounter& c) { c.Stop(t); };
  const Case cases[] = {
      {"Start", start, kNew, kRunning},       {"Start", start, kRunning, kRunning},
      {"Start", start, kStopped, kRunning},   {"Resume", resume, kNew, kRunning},
      {"Resume", resume, kStopped, kRunning}, {"Pause", pause, kNew, kStopped},
      {"Pause", pause, kRunning, kStopped},   {"Pause", pause, kStopped, kStopped},
      {"Stop", stop, kNew, kStopped},         {"Stop", stop, kRunning, kStopped},
      {"Stop", stop, kStopped, kStopped},
  };
  for (const Case& c : cases) {
    // Labels any failure with the operation and the state it started from.
    SCOPED_TRACE(c.operation + " from " + std::to_string(c.from));
    auto counter = counter_in(c.from);
    c.apply(*counter);
    EXPECT_EQ(c.to, Peer::State(*counter));
  }
}

TEST(TimeRatioCounter, StartOfARunningCounterKeepsItsStartTime) {
  auto counter = counter_in(kRunning);
  const int64_t started = Peer::StartTime(*counter);
  counter->Start();
  EXPECT_EQ(started, Peer::StartTime(*counter));
}

TEST(TimeRatioCounter, StopOfAStoppedCounterOnlyTakesTheNewValues) {
  auto counter = counter_in(kStopped);
  const int64_t stopped_at = Peer::StopTime(*counter);
  const ptime t = time_from_string("2026-02-03 04:05:06");
  // The stop time stays as it was, while the amount and stamp are replaced.
  counter->Stop(9, t);
  EXPECT_EQ(kStopped, Peer::State(*counter));
  EXPECT_EQ(stopped_at, Peer::StopTime(*counter));
  EXPECT_EQ(9u, Peer::Amount(*counter));
  EXPECT_EQ(t, Peer::Stamp(*counter));
}

TEST(TimeRatioCounter, PauseStampsTheCurrentUtcSecond) {
  auto counter = counter_in(kRunning);
  // The stamp is taken from the second-resolution UTC clock, so it must lie between readings taken
  // just before and just after the Pause call.
  const ptime before = boost::posix_time::second_clock::universal_time();
  counter->Pause();
  const ptime after = boost::posix_time::second_clock::universal_time();
  EXPECT_LE(before, Peer::Stamp(*counter));
  EXPECT_GE(after, Peer::Stamp(*counter));
}

// Trace: Stop(5) leaves the total at 0, and the next Start adds 5. A Stop without an amount adds
// nothing on the following Start. Stop(2) and then Start bring the total to 7.
TEST(TimeRatioCounter, AnAmountIsAccountedOnce) {
  auto counter = counter_in(kRunning);
  counter->Stop(5, time_from_string("2026-02-03 04:05:06"));
  EXPECT_EQ(0u, Peer::AmountTotal(*counter));
  counter->Start();
  EXPECT_EQ(5u, Peer::AmountTotal(*counter));
  counter->Stop(time_from_string("2026-02-03 04:05:07"));
  counter->Start();
  EXPECT_EQ(5u, Peer::AmountTotal(*counter));
  counter->Stop(2, time_from_string("2026-02-03 04:05:08"));
  counter->Start();
  EXPECT_EQ(7u, Peer::AmountTotal(*counter));
}

}  // namespace
