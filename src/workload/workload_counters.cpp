/*
 * Routes each kind of activity to its counter set in a process-wide instance, by a fixed index per
 * kind, and derives the system load from the operating system's load average. The load average,
 * processor count and tick count each go through a hook that tests can replace, falling back to
 * getloadavg, boost's hardware_concurrency and the utility tick count. The start tick, taken at
 * creation and again at each reset, decides which load average GetSystemLoad reads.
 */
#include "workload/workload_counters.h"

#include <stdlib.h>

#include <boost/thread/thread.hpp>

#include <algorithm>

#include "base/hook.h"
#include "base/process_clock.h"
#include "synch/current_thread_id.h"

namespace workload {

namespace {

util::hook_t<int(double*, int)> g_load_average_source;
util::hook_t<unsigned()> g_processor_count_source;
util::hook_t<uint32_t()> g_tick_count_source;

// Returns how many averages were filled, or -1 on failure, as getloadavg does.
int load_average(double* loads, int count) {
  if (const auto source = g_load_average_source.get()) return source(loads, count);
  return ::getloadavg(loads, count);
}

unsigned processor_count() {
  if (const auto source = g_processor_count_source.get()) return source();
  return boost::thread::hardware_concurrency();
}

uint32_t tick_count() {
  if (const auto source = g_tick_count_source.get()) return source();
  return util::get_tick_count();
}

}  // namespace

void CWorkloadCounters::SetLoadAverageSource(int (*source)(double*, int)) {
  g_load_average_source.set(source);
}
void CWorkloadCounters::SetProcessorCountSource(unsigned (*source)()) {
  g_processor_count_source.set(source);
}
void CWorkloadCounters::SetTickCountSource(uint32_t (*source)()) { g_tick_count_source.set(source); }

CWorkloadCounters& CWorkloadCounters::Instance() {
  // Never destroyed: threads still running at exit close their workload scopes here.
  static CWorkloadCounters* const counters = new CWorkloadCounters();
  return *counters;
}

// The tick count at creation is the base of the load-average choice in GetSystemLoad.
CWorkloadCounters::CWorkloadCounters() : m_start_time(tick_count()) {}

void CWorkloadCounters::PushSet0() { m_sets[0].Push(); }
void CWorkloadCounters::PopSet0() { m_sets[0].Pop(); }
void CWorkloadCounters::PauseSet0() { m_sets[0].Pause(); }
void CWorkloadCounters::ResumeSet0() { m_sets[0].Resume(); }
void CWorkloadCounters::BeginSet0(uint32_t threadId) { m_sets[0].Begin(threadId); }
// Variants without an argument use the calling thread's id.
void CWorkloadCounters::BeginSet0() { m_sets[0].Begin(synch::GetCurrentThreadId()); }
void CWorkloadCounters::EndSet0(uint32_t threadId) { m_sets[0].End(threadId); }
void CWorkloadCounters::EndSet0() { m_sets[0].End(synch::GetCurrentThreadId()); }
int32_t CWorkloadCounters::GetSet0PercentForId(int32_t id) { return m_sets[0].GetPercentForId(id); }
int32_t CWorkloadCounters::GetSet0PercentForId() {
  // The thread id, cut to int32, is compared with each counter's inherited id.
  return m_sets[0].GetPercentForId(static_cast<int32_t>(synch::GetCurrentThreadId()));
}
int32_t CWorkloadCounters::GetSet0AveragePercent() { return m_sets[0].GetAveragePercent(); }

void CWorkloadCounters::PushSet1() { m_sets[1].Push(); }
void CWorkloadCounters::PopSet1() { m_sets[1].Pop(); }
void CWorkloadCounters::PauseSet1() { m_sets[1].Pause(); }
void CWorkloadCounters::ResumeSet1() { m_sets[1].Resume(); }
int32_t CWorkloadCounters::GetSet1PercentForId() {
  return m_sets[1].GetPercentForId(static_cast<int32_t>(synch::GetCurrentThreadId()));
}

void CWorkloadCounters::PushSet2() { m_sets[2].Push(); }
void CWorkloadCounters::PopSet2() { m_sets[2].Pop(); }
void CWorkloadCounters::PauseSet2() { m_sets[2].Pause(); }
void CWorkloadCounters::ResumeSet2() { m_sets[2].Resume(); }
int32_t CWorkloadCounters::GetSet2PercentForId(int32_t id) { return m_sets[2].GetPercentForId(id); }
int32_t CWorkloadCounters::GetSet2PercentForId() {
  return m_sets[2].GetPercentForId(static_cast<int32_t>(synch::GetCurrentThreadId()));
}
int32_t CWorkloadCounters::GetSet2AveragePercent() { return m_sets[2].GetAveragePercent(); }

void CWorkloadCounters::BeginRead() { m_sets[3].Push(); }
void CWorkloadCounters::EndRead(int64_t count) { m_sets[3].Pop(count); }
void CWorkloadCounters::BeginWrite() { m_sets[4].Push(); }
void CWorkloadCounters::EndWrite(int64_t count) { m_sets[4].Pop(count); }

void CWorkloadCounters::PushSet5() { m_sets[5].Push(); }
void CWorkloadCounters::PopSet5(int64_t amount) { m_sets[5].Pop(amount); }
void CWorkloadCounters::PushSet6() { m_sets[6].Push(); }
void CWorkloadCounters::PopSet6(int64_t amount) { m_sets[6].Pop(amount); }

void CWorkloadCounters::TakeReadWriteSamples(int64_t& readBusy, uint64_t& readAmount, int64_t& writeBusy,
                                             uint64_t& writeAmount) {
  // Reads are sampled before writes, each set under its own lock, so the two samples are not taken
  // at one instant.
  m_sets[3].TakeSamples(readBusy, readAmount);
  m_sets[4].TakeSamples(writeBusy, writeAmount);
}

void CWorkloadCounters::TakeSet6Set5Samples(int64_t& set6Busy, uint64_t& set6Amount, int64_t& set5Busy,
                                            uint64_t& set5Amount) {
  m_sets[6].TakeSamples(set6Busy, set6Amount);
  m_sets[5].TakeSamples(set5Busy, set5Amount);
}

void CWorkloadCounters::ResetForId(int32_t id) {
  // Restarting the clock sends GetSystemLoad back to the 1-minute average.
  m_sets[2].RemoveForId(id);
  m_sets[1].RemoveForId(id);
  m_sets[0].RemoveForId(id);
  m_start_time = tick_count();
}

void CWorkloadCounters::RemoveCurrentThread() {
  // Set 1 is skipped, so a thread's set 1 counter outlives the thread.
  for (int index : {0, 2, 3, 4, 5, 6}) {
    m_sets[index].RemoveCurrentThread();
  }
}

int32_t CWorkloadCounters::GetSystemLoad() {
  // Unsigned subtraction stays right when the tick counter wraps between the two readings.
  const uint32_t elapsed = tick_count() - m_start_time;
  // Ticks are milliseconds here: 600000 elapsed ask for two averages and use the 5-minute one.
  const int samples = elapsed < 300000 ? 1 : elapsed < 900000 ? 2 : 3;
  double loads[3] = {0, 0, 0};
  const int got = load_average(loads, samples);
  // A failure or an impossible count gives 0; when fewer averages come back than asked, the
  // longest returned is used.
  if (got < 1 || got > 3) return 0;
  // A load of 3.2 becomes 320, which on 4 processors gives 80.
  const int32_t v = static_cast<int32_t>(loads[got - 1] * 100.0);
  // A platform that reports no processor count is taken as one processor.
  const uint32_t processors = std::max(1u, processor_count());
  const uint32_t per_processor = static_cast<uint32_t>(v) / processors;
  // 320 on 2 processors would be 160 and is capped at 100.
  return static_cast<int32_t>(std::min<uint32_t>(100, per_processor));
}

// Set 1's share for the calling thread counts only when it exceeds the system load.
int32_t CWorkloadCounters::GetProcessLoad() { return std::max(GetSet1PercentForId(), GetSystemLoad()); }

}  // namespace workload
