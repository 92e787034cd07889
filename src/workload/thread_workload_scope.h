#pragma once

namespace workload {

// Opened at the start of a thread's body; at its end the thread's workload counters go.
class CThreadWorkloadScope {
 public:
  CThreadWorkloadScope() = default;
  ~CThreadWorkloadScope();
  CThreadWorkloadScope(const CThreadWorkloadScope&) = delete;
  CThreadWorkloadScope& operator=(const CThreadWorkloadScope&) = delete;
};

}  // namespace workload
