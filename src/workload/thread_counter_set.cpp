/*
 * Keeps one time-ratio counter per thread id in m_counters and a nesting depth per thread id in
 * m_nesting, all guarded by m_mutex. Push, Pop, Pause and Resume hand the calling thread's counter
 * to its thread context. Begin and End start, update or stop a counter by nesting depth for any
 * given id. The aggregate readers average percentages or collect samples across all counters. Each
 * Pop may trigger a sweep of expired counters, at most once per expiry period.
 */
#include "workload/thread_counter_set.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>

#include "synch/current_thread_id.h"
#include "synch/thread_context.h"

namespace workload {

namespace {

// Counters whose last stop, pause or update is older than this are purged after a Pop.
const int32_t kExpirySeconds = 120;

// Keeps an average within 0..100: 150 gives 100 and -5 gives 0.
int32_t clamp_percent(int64_t value) {
  return static_cast<int32_t>(std::min<int64_t>(100, std::max<int64_t>(0, value)));
}

}  // namespace

// The purge clock starts now, so the first sweep waits a full period.
CThreadCounterSet::CThreadCounterSet() : m_last_purge(CTimeRatioCounter::CurrentStamp()) {}

CThreadCounterSet::counter_ptr_t CThreadCounterSet::GetOrCreate(uint32_t threadId) {
  // operator[] inserts a null slot for a new id, which the null test then fills. Callers hold
  // m_mutex, because this helper does not lock.
  counter_ptr_t& slot = m_counters[threadId];
  if (!slot) {
    // The calling thread's context, even when the id is another thread's.
    slot = boost::make_shared<CTimeRatioCounter>(synch::CThreadContext::GetCurrent()->GetInheritedId());
  }
  return slot;
}

void CThreadCounterSet::Push() {
  boost::mutex::scoped_lock guard(m_mutex);
  const counter_ptr_t counter = GetOrCreate(synch::GetCurrentThreadId());
  synch::CThreadContext::GetCurrent()->PushCounter(counter);
}

void CThreadCounterSet::Pop() { PopWithAmount(0); }

// Zero and negative amounts are passed as 0.
void CThreadCounterSet::Pop(int64_t amount) { PopWithAmount(amount > 0 ? static_cast<uint64_t>(amount) : 0); }

void CThreadCounterSet::PopWithAmount(uint64_t amount) {
  boost::mutex::scoped_lock guard(m_mutex);
  const counter_ptr_t counter = GetOrCreate(synch::GetCurrentThreadId());
  const boost::posix_time::ptime stamp = CTimeRatioCounter::CurrentStamp();
  synch::CThreadContext::GetCurrent()->PopCounter(counter, stamp, amount);
  // The sweep reuses the stamp the pop used.
  PurgeIfDue(stamp);
}

void CThreadCounterSet::Pause() {
  boost::mutex::scoped_lock guard(m_mutex);
  synch::CThreadContext::GetCurrent()->PauseIfTop(GetOrCreate(synch::GetCurrentThreadId()));
}

void CThreadCounterSet::Resume() {
  boost::mutex::scoped_lock guard(m_mutex);
  synch::CThreadContext::GetCurrent()->ResumeIfTop(GetOrCreate(synch::GetCurrentThreadId()));
}

void CThreadCounterSet::Begin(uint32_t threadId) {
  boost::mutex::scoped_lock guard(m_mutex);
  // Only the outermost Begin for an id, taking the depth from 0 to 1, starts the counter; nested
  // calls only raise the depth.
  int32_t& depth = m_nesting[threadId];
  const int32_t before = depth;
  depth = before + 1;
  if (before == 0) GetOrCreate(threadId)->Start();
}

void CThreadCounterSet::End(uint32_t threadId) {
  boost::mutex::scoped_lock guard(m_mutex);
  int32_t& depth = m_nesting[threadId];
  // An End with no matching Begin inserts depth 0, clamps the -1 back to 0, and then stops the
  // counter like an outermost End.
  depth -= 1;
  if (depth < 0) depth = 0;
  const int32_t now_depth = depth;
  const counter_ptr_t counter = GetOrCreate(threadId);
  const boost::posix_time::ptime stamp = CTimeRatioCounter::CurrentStamp();
  // Inner Ends only update the counter. The outermost End stops it and erases the depth, so the
  // next Begin starts it again.
  if (now_depth > 0) {
    counter->Update(stamp);
  } else {
    m_nesting.erase(threadId);
    counter->Stop(stamp);
  }
}

int32_t CThreadCounterSet::GetPercent() {
  boost::mutex::scoped_lock guard(m_mutex);
  return GetOrCreate(synch::GetCurrentThreadId())->GetPercent();
}

CThreadCounterSet::counter_ptr_t CThreadCounterSet::GetCounter() {
  boost::mutex::scoped_lock guard(m_mutex);
  return GetOrCreate(synch::GetCurrentThreadId());
}

int32_t CThreadCounterSet::GetPercentForId(int32_t id) {
  boost::mutex::scoped_lock guard(m_mutex);
  // Summed in 64 bits. Integer division truncates: percents 50 and 51 average to 50.
  int64_t sum = 0;
  int32_t count = 0;
  for (const auto& entry : m_counters) {
    if (!entry.second) continue;
    const boost::optional<int32_t> inherited = entry.second->GetInheritedId();
    if (!inherited || *inherited != id) continue;
    sum += entry.second->GetPercent();
    ++count;
  }
  // No matching counter gives 0 instead of dividing by zero.
  return count == 0 ? 0 : clamp_percent(sum / count);
}

int32_t CThreadCounterSet::GetAveragePercent() {
  boost::mutex::scoped_lock guard(m_mutex);
  int64_t sum = 0;
  int32_t count = 0;
  for (const auto& entry : m_counters) {
    if (!entry.second) continue;
    sum += entry.second->GetPercent();
    ++count;
  }
  return count == 0 ? 0 : clamp_percent(sum / count);
}

void CThreadCounterSet::TakeSamples(int64_t& busy, uint64_t& amount) {
  boost::mutex::scoped_lock guard(m_mutex);
  busy = 0;
  amount = 0;
  for (const auto& entry : m_counters) {
    if (!entry.second) continue;
    int64_t counter_busy = 0;
    uint64_t counter_amount = 0;
    entry.second->TakeSample(counter_busy, counter_amount);
    // busy is the largest value across counters and amount the total: samples (30,5) and (70,2)
    // give busy 70 and amount 7.
    busy = std::max(busy, counter_busy);
    amount += counter_amount;
  }
}

void CThreadCounterSet::RemoveForId(int32_t id) {
  boost::mutex::scoped_lock guard(m_mutex);
  const boost::shared_ptr<synch::CThreadContext> context = synch::CThreadContext::GetCurrent();
  for (auto entry = m_counters.begin(); entry != m_counters.end();) {
    const boost::optional<int32_t> inherited =
        entry->second ? entry->second->GetInheritedId() : boost::optional<int32_t>();
    // Null entries and counters with no inherited id are removed along with the matching ones.
    // Each removed counter is first taken off the current thread's context.
    if (!inherited || *inherited == id) {
      if (entry->second) context->RemoveCounter(entry->second);
      // erase returns the next position, so the iterator stays valid.
      entry = m_counters.erase(entry);
    } else {
      ++entry;
    }
  }
  m_nesting.erase(static_cast<uint32_t>(id));
}

void CThreadCounterSet::RemoveCurrentThread() {
  boost::mutex::scoped_lock guard(m_mutex);
  const uint32_t id = synch::GetCurrentThreadId();
  const auto found = m_counters.find(id);
  // Only a null counter, or one with no inherited id, is erased. A counter that carries an
  // inherited id stays, while the nesting depth is dropped in both cases.
  if (found != m_counters.end() && (!found->second || !found->second->GetInheritedId())) {
    m_counters.erase(found);
  }
  m_nesting.erase(id);
}

size_t CThreadCounterSet::GetCounterCount() {
  boost::mutex::scoped_lock guard(m_mutex);
  return m_counters.size();
}

void CThreadCounterSet::PurgeIfDue(const boost::posix_time::ptime& now) {
  // A sweep runs when the stamp is special or 120 seconds have passed since the last one. The LL
  // literal keeps 120 * 1000000 in 64 bits.
  if (m_last_purge.is_special() || (now - m_last_purge).total_microseconds() >= kExpirySeconds * 1000000LL) {
    for (auto entry = m_counters.begin(); entry != m_counters.end();) {
      // Null slots and counters expired for kExpirySeconds at this stamp are dropped.
      if (!entry->second || entry->second->IsExpired(now, kExpirySeconds)) {
        entry = m_counters.erase(entry);
      } else {
        ++entry;
      }
    }
    m_last_purge = now;
  } else if (now < m_last_purge) {
    m_last_purge = now;
  }
}

}  // namespace workload
