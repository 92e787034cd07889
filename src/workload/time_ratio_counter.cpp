#include "workload/time_ratio_counter.h"

#include <time.h>

#include <algorithm>

namespace workload {

namespace {

int64_t now_us() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

CTimeRatioCounter::CTimeRatioCounter(const boost::optional<int32_t>& inheritedId)
    : m_inherited_id(inheritedId),
      m_state(kNew),
      m_start(0),
      m_stop(0),
      m_amount(0),
      m_stamp(boost::posix_time::second_clock::universal_time()),
      m_busy_total(0),
      m_elapsed_total(0),
      m_percent(0),
      m_amount_total(0) {}

void CTimeRatioCounter::Account(int64_t until) {
  const int64_t busy = std::max<int64_t>(0, m_stop - m_start);
  const int64_t idle = std::max<int64_t>(0, until - m_stop);
  // The stored amount belongs to one stop; clearing it keeps a later accounting from adding it again.
  m_amount_total += m_amount;
  m_amount = 0;
  if (busy + idle == 0) {
    m_percent = 0;
    return;
  }
  m_elapsed_total += busy + idle;
  m_busy_total += busy;
  m_percent = m_elapsed_total == 0
                  ? 0.0f
                  : static_cast<float>(static_cast<double>(m_busy_total * 100) / m_elapsed_total);
}

void CTimeRatioCounter::Start() {
  switch (m_state) {
    case kNew:
      m_start = now_us();
      break;
    case kRunning:
      return;
    case kStopped: {
      const int64_t now = now_us();
      Account(now);
      m_start = now;
      break;
    }
    default:
      break;
  }
  m_state = kRunning;
}

void CTimeRatioCounter::Resume() { Start(); }

void CTimeRatioCounter::Stop(uint64_t amount, const boost::posix_time::ptime& stamp) {
  m_amount = amount;
  Stop(stamp);
}

void CTimeRatioCounter::Stop(const boost::posix_time::ptime& stamp) {
  m_stamp = stamp;
  if (m_state == kNew || m_state == kRunning) {
    m_stop = now_us();
  }
  m_state = kStopped;
}

void CTimeRatioCounter::Pause() { Stop(boost::posix_time::second_clock::universal_time()); }

boost::optional<int32_t> CTimeRatioCounter::GetInheritedId() const { return m_inherited_id; }

}  // namespace workload
