#include "workload/workload_counters.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <string>
#include <thread>

#include "support/run_in_child.h"
#include "synch/thread_context.h"
#include "workload/thread_counter_set.h"
#include "workload/thread_workload_scope.h"
#include "workload/time_ratio_counter.h"

namespace {

using workload::CThreadCounterSet;
using workload::CTimeRatioCounter;
using workload::CWorkloadCounters;

// The microsecond clock and the UTC stamp the counters read, set by each test.
int64_t g_now_us = 0;
int64_t fake_clock() { return g_now_us; }
boost::posix_time::ptime g_stamp = boost::posix_time::time_from_string("2026-03-01 10:00:00");
boost::posix_time::ptime fake_stamp() { return g_stamp; }

class FakeClocks : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now_us = 0;
    g_stamp = boost::posix_time::time_from_string("2026-03-01 10:00:00");
    CTimeRatioCounter::SetClockSource(&fake_clock);
    CTimeRatioCounter::SetStampSource(&fake_stamp);
  }
  void TearDown() override {
    CTimeRatioCounter::SetClockSource(nullptr);
    CTimeRatioCounter::SetStampSource(nullptr);
  }
};

// An inner End accounts the span so far and moves the start: the outer End and the next Begin do not
// count it again (60 %, not 66 %).
TEST_F(FakeClocks, NestedBeginAndEndCountEachSpanOnce) {
  CThreadCounterSet set;
  const uint32_t thread = 7;
  g_now_us = 0;
  set.Begin(thread);
  set.Begin(thread);
  g_now_us = 10;
  set.End(thread);
  g_now_us = 30;
  set.End(thread);
  g_now_us = 50;
  set.Begin(thread);
  EXPECT_EQ(60, set.GetAveragePercent());
}

// The stop at 0 makes 0 to 40 idle time: busy 10 of 60.
TEST_F(FakeClocks, AnEndWithoutABeginStopsTheCounter) {
  CThreadCounterSet set;
  set.End(9);
  g_now_us = 40;
  set.Begin(9);
  g_now_us = 50;
  set.End(9);
  g_now_us = 60;
  set.Begin(9);
  EXPECT_EQ(16, set.GetAveragePercent());
}

// An amount is accounted once; a failed read (-1) adds nothing.
TEST_F(FakeClocks, ReadAmountsAreCountedOnce) {
  EXPECT_EQ("", test_child::run_in_child([]() -> std::string {
              CWorkloadCounters& counters = CWorkloadCounters::Instance();
              counters.BeginRead();
              counters.EndRead(4096);
              counters.BeginRead();
              counters.EndRead(-1);
              counters.BeginRead();
              int64_t read_busy = 0, write_busy = 0;
              uint64_t read_amount = 0, write_amount = 0;
              counters.TakeReadWriteSamples(read_busy, read_amount, write_busy, write_amount);
              if (read_amount != 4096) return "first sample " + std::to_string(read_amount);
              counters.EndRead(10);
              counters.TakeReadWriteSamples(read_busy, read_amount, write_busy, write_amount);
              if (read_amount != 0 || write_amount != 0)
                return "second sample " + std::to_string(read_amount);
              return "";
            }));
}

// Counters at 100 % and 51 % average 75 (integer mean); an empty set averages 0.
TEST_F(FakeClocks, AveragesAreIntegerMeans) {
  CThreadCounterSet set;
  EXPECT_EQ(0, set.GetAveragePercent());
  set.Begin(1);
  set.Begin(2);
  g_now_us = 51;
  set.End(2);
  g_now_us = 100;
  set.End(1);
  set.Begin(1);
  set.Begin(2);
  EXPECT_EQ(75, set.GetAveragePercent());
  EXPECT_EQ(0, set.GetPercentForId(1)) << "counters without an inherited id match no id";
}

TEST_F(FakeClocks, PercentForIdAveragesTheCountersOfThatId) {
  CThreadCounterSet set;
  synch::CThreadContext::GetCurrent()->SetInheritedId(5);
  set.Begin(1);
  g_now_us = 30;
  set.End(1);
  g_now_us = 100;
  set.Begin(1);
  synch::CThreadContext::GetCurrent()->ResetInheritedId();
  set.Begin(2);
  EXPECT_EQ(30, set.GetPercentForId(5));
  EXPECT_EQ(0, set.GetPercentForId(6));
  set.RemoveForId(5);
  EXPECT_EQ(0u, set.GetCounterCount()) << "both the id's counter and the one without an id go";
}

// A stack: pushing pauses the counter below, popping resumes it; the paused span is idle time.
TEST_F(FakeClocks, PushPausesAndPopResumesTheCounterBelow) {
  CThreadCounterSet outer, inner;
  outer.Push();
  g_now_us = 20;
  inner.Push();
  g_now_us = 80;
  inner.Pop(7);
  g_now_us = 100;
  outer.Pop();
  outer.Push();
  EXPECT_EQ(40, outer.GetPercent()) << "busy 0-20 and 80-100 of 100";
  int64_t busy = 0;
  uint64_t amount = 0;
  inner.Push();
  inner.TakeSamples(busy, amount);
  EXPECT_EQ(60, busy);
  EXPECT_EQ(7u, amount);
  inner.Pop();
  outer.Pop();
}

// Pops purge counters whose last stamp is over 120 s old, at most every 120 s.
TEST_F(FakeClocks, PopsPurgeExpiredCounters) {
  CThreadCounterSet set;
  set.Begin(1);
  set.End(1);
  g_stamp += boost::posix_time::seconds(121);
  set.Push();
  set.Pop();
  EXPECT_EQ(1u, set.GetCounterCount()) << "only the popped counter, stamped now, stays";
}

// The counts of sets 0 to 6 after one thread pushed and popped on each set and ended under its scope.
// Each case runs in a process of its own: a later thread may get the same 32-bit id.
std::string counts_after_thread(bool inherited) {
  return test_child::run_in_child([inherited]() -> std::string {
    CWorkloadCounters& counters = CWorkloadCounters::Instance();
    std::thread([&counters, inherited] {
      if (inherited) synch::CThreadContext::GetCurrent()->SetInheritedId(4);
      workload::CThreadWorkloadScope scope;
      counters.PushSet0();
      counters.PushSet1();
      counters.PushSet2();
      counters.BeginRead();
      counters.BeginWrite();
      counters.PushSet5();
      counters.PushSet6();
      counters.PopSet6(1);
      counters.PopSet5(1);
      counters.EndWrite(1);
      counters.EndRead(1);
      counters.PopSet2();
      counters.PopSet1();
      counters.PopSet0();
    }).join();
    std::string counts;
    for (int set = 0; set < 7; ++set) counts += std::to_string(counters.GetSet(set).GetCounterCount());
    return counts;
  });
}

TEST(WorkloadCounters, AThreadEndingUnderItsScopeLeavesOnlyKeptCounters) {
  EXPECT_EQ("0100000", counts_after_thread(false)) << "set 1 keeps its counter";
  EXPECT_EQ("1111111", counts_after_thread(true)) << "counters with an inherited id stay";
}

uint32_t g_ticks = 0;
uint32_t fake_ticks() { return g_ticks; }
int g_samples_asked = 0;
int g_load_result = 0;
int fake_load(double* loads, int count) {
  g_samples_asked = count;
  const double values[3] = {1.0, 3.5, 9.0};
  for (int i = 0; i < count; ++i) loads[i] = values[i];
  return g_load_result < 0 ? g_load_result : count;
}
unsigned g_processors = 4;
unsigned fake_processors() { return g_processors; }

TEST(WorkloadCounters, SystemLoad) {
  EXPECT_EQ("", test_child::run_in_child([]() -> std::string {
              CWorkloadCounters::SetTickCountSource(&fake_ticks);
              CWorkloadCounters::SetLoadAverageSource(&fake_load);
              CWorkloadCounters::SetProcessorCountSource(&fake_processors);
              g_ticks = 1000;
              CWorkloadCounters& counters = CWorkloadCounters::Instance();
              // Restarts the load clock at the fake 1000 ms, whenever the object was made.
              counters.ResetForId(-1);
              struct Case {
                uint32_t elapsed_ms;
                unsigned processors;
                int result;
                int samples;
                int32_t load;
              };
              const Case cases[] = {
                  {0, 4, 0, 1, 25},        // the 1-minute average: 100 / 4
                  {600000, 4, 0, 2, 87},   // 10 minutes in: the 5-minute average, 350 / 4
                  {900000, 4, 0, 3, 100},  // the 15-minute average, clamped
                  {600000, 0, 0, 2, 100},  // no processor count: one processor
                  {600000, 4, -1, 2, 0},   // getloadavg failed
              };
              std::string failures;
              for (const Case& c : cases) {
                g_ticks = 1000 + c.elapsed_ms;
                g_processors = c.processors;
                g_load_result = c.result;
                const int32_t load = counters.GetSystemLoad();
                if (load != c.load || g_samples_asked != c.samples) {
                  failures += std::to_string(c.elapsed_ms) + ": " + std::to_string(load) + " from " +
                              std::to_string(g_samples_asked) + " samples; ";
                }
              }
              g_load_result = 0;
              g_ticks = 1000 + 600000;
              if (counters.GetProcessLoad() != 87) failures += "process load; ";
              return failures;
            }));
}

}  // namespace
