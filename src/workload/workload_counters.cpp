#include "workload/workload_counters.h"

#include "base/process_clock.h"

namespace workload {

CWorkloadCounters& CWorkloadCounters::Instance() {
  static CWorkloadCounters counters;
  return counters;
}

CWorkloadCounters::CWorkloadCounters() : m_start_time(util::get_tick_count()) {}

void CWorkloadCounters::RemoveCurrentThread() {
  for (int index : {0, 2, 3, 4, 5, 6}) {
    m_sets[index].RemoveCurrentThread();
  }
}

}  // namespace workload
