#pragma once

#include <cstdint>

namespace perf {

// What the event API (perf_events.h) needs of the performance log: its enable set, whether a writer
// was started, and where records and flushes go. The process-wide performance-log object
// (perf::GetPerfFacade in src/perflog/, which reads the agent options) lies in a higher layer; it
// fills the hook below when it is made and is never destroyed. Until then the event API behaves as a
// process without a performance log: no event is enabled, no writer has started, records are dropped
// and Flush does nothing.
class i_perf_log_t {
 public:
  virtual bool IsEventEnabled(int id) const = 0;
  virtual bool IsEventGroupEnabled(int id) const = 0;
  virtual bool IsStarted() const = 0;
  virtual void Write(int id, uint64_t length, const void* payload) = 0;
  virtual void Flush() = 0;

 protected:
  ~i_perf_log_t() = default;
};

// Where the event API finds the performance log; filled once, by the performance-log object.
void set_perf_log_source(i_perf_log_t& (*source)());

}  // namespace perf
