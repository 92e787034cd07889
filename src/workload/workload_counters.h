#pragma once

#include <cstdint>

#include "workload/thread_counter_set.h"

namespace workload {

// The process-wide workload counters: seven counter sets, one per kind of activity, and the time
// they were created (or last reset).
//
//   set 0, 2  general activities, averaged per inherited id      set 3  file reads (byte counts)
//   set 1     the process load's own activity                    set 4  file writes (byte counts)
//   set 5, 6  further amounts, sampled together
class CWorkloadCounters {
 public:
  // Created on first use.
  static CWorkloadCounters& Instance();

  CWorkloadCounters(const CWorkloadCounters&) = delete;
  CWorkloadCounters& operator=(const CWorkloadCounters&) = delete;

  void PushSet0();
  void PopSet0();
  void PauseSet0();
  void ResumeSet0();
  void BeginSet0(uint32_t threadId);
  void BeginSet0();
  void EndSet0(uint32_t threadId);
  void EndSet0();
  int32_t GetSet0PercentForId(int32_t id);
  int32_t GetSet0PercentForId();
  int32_t GetSet0AveragePercent();

  void PushSet1();
  void PopSet1();
  void PauseSet1();
  void ResumeSet1();
  int32_t GetSet1PercentForId();

  void PushSet2();
  void PopSet2();
  void PauseSet2();
  void ResumeSet2();
  int32_t GetSet2PercentForId(int32_t id);
  int32_t GetSet2PercentForId();
  int32_t GetSet2AveragePercent();

  // Around a file read or write; the count is what the system call returned (-1 counts as nothing).
  void BeginRead();
  void EndRead(int64_t count);
  void BeginWrite();
  void EndWrite(int64_t count);

  void PushSet5();
  void PopSet5(int64_t amount);
  void PushSet6();
  void PopSet6(int64_t amount);

  // Largest busy time and amount sum of sets 3 and 4 (reads, then writes), each taken afresh.
  void TakeReadWriteSamples(int64_t& readBusy, uint64_t& readAmount, int64_t& writeBusy,
                            uint64_t& writeAmount);
  void TakeSet6Set5Samples(int64_t& set6Busy, uint64_t& set6Amount, int64_t& set5Busy, uint64_t& set5Amount);
  // Drops the counters of sets 2, 1 and 0 for the id and restarts the load clock.
  void ResetForId(int32_t id);
  // The calling thread's counters of sets 0 and 2 to 6 (set 1 keeps its own).
  void RemoveCurrentThread();

  // The operating system's load average per processor in percent (0 to 100): the 1-minute average
  // during the first 5 minutes after the start, the 5-minute one until 15 minutes, then 15 minutes.
  int32_t GetSystemLoad();
  // The larger of the calling thread's set 1 percent and the system load.
  int32_t GetProcessLoad();

  // Direct access for tests and reports.
  CThreadCounterSet& GetSet(int index) { return m_sets[index]; }

  // Test seams, never set by the program; an empty function restores the system's own.
  static void SetLoadAverageSource(int (*source)(double* loads, int count));
  static void SetProcessorCountSource(unsigned (*source)());
  static void SetTickCountSource(uint32_t (*source)());

 private:
  CWorkloadCounters();

  static constexpr int kSetCount = 7;
  CThreadCounterSet m_sets[kSetCount];
  uint32_t m_start_time;
};

}  // namespace workload
