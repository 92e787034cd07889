#pragma once

#include <cstdint>

#include "workload/thread_counter_set.h"

namespace workload {

// The process-wide workload counters: seven counter sets, one per kind of activity (3 file reads, 4
// file writes), and the time they were created.
class CWorkloadCounters {
 public:
  // Created on first use.
  static CWorkloadCounters& Instance();

  CWorkloadCounters(const CWorkloadCounters&) = delete;
  CWorkloadCounters& operator=(const CWorkloadCounters&) = delete;

  // The calling thread's counters of sets 0 and 2 to 6 (set 1 keeps its own).
  void RemoveCurrentThread();

 private:
  CWorkloadCounters();

  static constexpr int kSetCount = 7;
  CThreadCounterSet m_sets[kSetCount];
  uint32_t m_start_time;
};

}  // namespace workload
