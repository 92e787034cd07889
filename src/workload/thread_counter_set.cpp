#include "workload/thread_counter_set.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include "synch/current_thread_id.h"
#include "synch/thread_context.h"

namespace workload {

CThreadCounterSet::CThreadCounterSet() : m_last_purge(boost::posix_time::second_clock::universal_time()) {}

CThreadCounterSet::counter_ptr_t CThreadCounterSet::GetOrCreate(uint32_t threadId) {
  counter_ptr_t& slot = m_counters[threadId];
  if (!slot) {
    // The calling thread's context, even when the id is another thread's.
    slot = boost::make_shared<CTimeRatioCounter>(synch::CThreadContext::GetCurrent()->GetInheritedId());
  }
  return slot;
}

CThreadCounterSet::counter_ptr_t CThreadCounterSet::GetCounter() {
  boost::mutex::scoped_lock guard(m_mutex);
  return GetOrCreate(synch::GetCurrentThreadId());
}

void CThreadCounterSet::RemoveCurrentThread() {
  boost::mutex::scoped_lock guard(m_mutex);
  const uint32_t id = synch::GetCurrentThreadId();
  const auto found = m_counters.find(id);
  if (found != m_counters.end() && (!found->second || !found->second->GetInheritedId())) {
    m_counters.erase(found);
  }
  m_nesting.erase(id);
}

}  // namespace workload
