/*
 * Keeps one counter's busy/idle state under its mutex. Start, Stop and Update move it between new,
 * running and stopped, and Account folds the last start-to-stop span, plus any idle span after it,
 * into running totals and a percentage. Microsecond readings and UTC stamps come through two hooks
 * so that tests can replace the clocks. TakeSample hands out and clears the totals, so later
 * percentages cover only time accounted after it.
 */
#include "workload/time_ratio_counter.h"

#include <time.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>

#include "base/hook.h"

namespace workload {

namespace {

// Both hooks stay empty unless a test sets them; until then each reading falls back to the real
// clock.
util::hook_t<int64_t()> g_clock_source;
util::hook_t<boost::posix_time::ptime()> g_stamp_source;

// Monotonic: a wall-clock step must not turn into busy or idle time.
int64_t now_us() {
  if (const auto source = g_clock_source.get()) return source();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds folded into microseconds: 2 s and 1500000 ns give 2001500.
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

void CTimeRatioCounter::SetClockSource(int64_t (*source)()) { g_clock_source.set(source); }

void CTimeRatioCounter::SetStampSource(boost::posix_time::ptime (*source)()) { g_stamp_source.set(source); }

boost::posix_time::ptime CTimeRatioCounter::CurrentStamp() {
  if (const auto source = g_stamp_source.get()) return source();
  return boost::posix_time::second_clock::universal_time();
}

CTimeRatioCounter::CTimeRatioCounter(const boost::optional<int32_t>& inheritedId)
    : m_inherited_id(inheritedId),
      m_state(kNew),
      m_start(0),
      m_stop(0),
      m_amount(0),
      m_stamp(CurrentStamp()),
      m_busy_total(0),
      m_elapsed_total(0),
      m_percent(0),
      m_amount_total(0) {}

void CTimeRatioCounter::Account(int64_t until) {
  // Start 0, stop 400 and until 1000 give 400 busy and 600 idle, a share of 40; the clamps keep
  // negative spans out.
  const int64_t busy = std::max<int64_t>(0, m_stop - m_start);
  const int64_t idle = std::max<int64_t>(0, until - m_stop);
  // The stored amount belongs to one stop; clearing it keeps a later accounting from adding it again.
  m_amount_total += m_amount;
  m_amount = 0;
  // Nothing elapsed: the percentage drops to 0 although the earlier totals remain.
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
  boost::mutex::scoped_lock guard(m_mutex);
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
  boost::mutex::scoped_lock guard(m_mutex);
  // A second stop before the next accounting replaces the kept amount rather than adding to it.
  m_amount = amount;
  StopLocked(stamp);
}

void CTimeRatioCounter::Stop(const boost::posix_time::ptime& stamp) {
  boost::mutex::scoped_lock guard(m_mutex);
  StopLocked(stamp);
}

void CTimeRatioCounter::StopLocked(const boost::posix_time::ptime& stamp) {
  m_stamp = stamp;
  // A counter already stopped keeps its first stop time, so repeated stops do not turn idle time
  // into busy time; only the stamp moves.
  if (m_state == kNew || m_state == kRunning) {
    m_stop = now_us();
  }
  m_state = kStopped;
}

void CTimeRatioCounter::Pause() { Stop(CurrentStamp()); }

void CTimeRatioCounter::Update(const boost::posix_time::ptime& stamp) {
  boost::mutex::scoped_lock guard(m_mutex);
  m_stamp = stamp;
  if (m_state == kStopped) return;
  if (m_state == kNew || m_state == kRunning) m_stop = now_us();
  // The span from the start to now is busy time; accounted here, it must not be accounted again by
  // the next Start, so the start moves to the stop just accounted.
  Account(m_start);
  m_start = m_stop;
}

int32_t CTimeRatioCounter::GetPercent() const {
  boost::mutex::scoped_lock guard(m_mutex);
  // The float is truncated, then clamped: 99.9 gives 99.
  const int32_t percent = static_cast<int32_t>(m_percent);
  return std::min(100, std::max(0, percent));
}

void CTimeRatioCounter::TakeSample(int64_t& busy, uint64_t& amount) {
  boost::mutex::scoped_lock guard(m_mutex);
  busy = m_busy_total;
  amount = m_amount_total;
  // Clearing the elapsed total too makes the next percentage cover only time after this sample.
  m_busy_total = 0;
  m_elapsed_total = 0;
  m_amount_total = 0;
}

boost::optional<int32_t> CTimeRatioCounter::GetInheritedId() const { return m_inherited_id; }

bool CTimeRatioCounter::IsExpired(const boost::posix_time::ptime& now, int32_t limit) const {
  boost::posix_time::ptime stamp;
  {
    boost::mutex::scoped_lock guard(m_mutex);
    stamp = m_stamp;
  }
  // An unset stamp or current time counts as expired.
  if (now.is_special() || stamp.is_special()) return true;
  const int64_t d = (now - stamp).total_microseconds();
  // Whole seconds are truncated: with limit 60, 60.9 s is not yet expired, 61 s is.
  return d < 0 || d / 1000000 > limit;
}

}  // namespace workload
