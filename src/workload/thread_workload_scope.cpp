/*
 * Closing the scope removes the calling thread's workload counters process-wide.
 */
#include "workload/thread_workload_scope.h"

#include "workload/workload_counters.h"

namespace workload {

CThreadWorkloadScope::~CThreadWorkloadScope() { CWorkloadCounters::Instance().RemoveCurrentThread(); }

}  // namespace workload
