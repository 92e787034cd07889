/*
 * Each static getter returns one private CTimeRatioCounter field by value. This reaching into
 * private members only compiles if the counter grants the peer access.
 */
#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>

#include "workload/time_ratio_counter.h"

namespace workload {

// Reads a counter's private state for tests.
class CTimeRatioCounterTestPeer {
 public:
  // The tests read this as 0 for new, 1 for running and 2 for stopped.
  static int32_t State(const CTimeRatioCounter& c) { return c.m_state; }
  static boost::posix_time::ptime Stamp(const CTimeRatioCounter& c) { return c.m_stamp; }
  static uint64_t Amount(const CTimeRatioCounter& c) { return c.m_amount; }
  static uint64_t AmountTotal(const CTimeRatioCounter& c) { return c.m_amount_total; }
  static int64_t StopTime(const CTimeRatioCounter& c) { return c.m_stop; }
  static int64_t StartTime(const CTimeRatioCounter& c) { return c.m_start; }
};

}  // namespace workload
