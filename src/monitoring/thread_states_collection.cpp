#include "monitoring/thread_states_collection.h"

#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

#include "io/process_clock.h"

namespace monitoring {

namespace {

// Built during static initialisation, before any thread can race for the registry.
boost::mutex g_creation_mutex;

}  // namespace

boost::shared_ptr<CThreadStatesCollection> CThreadStatesCollection::Instance() {
  static boost::shared_ptr<CThreadStatesCollection> holder;
  boost::mutex::scoped_lock guard(g_creation_mutex);
  if (!holder) {
    holder.reset(new CThreadStatesCollection());
  }
  return holder;
}

CThreadStatesCollection::CThreadStatesCollection() = default;

boost::shared_ptr<CThreadState> CThreadStatesCollection::GetCurrentThreadState() {
  boost::shared_lock<boost::shared_mutex> guard(m_lock);
  const auto found = m_states.find(util::get_current_thread_id());
  return found == m_states.end() ? boost::shared_ptr<CThreadState>() : found->second;
}

void CThreadStatesCollection::AddThreadState(const boost::shared_ptr<CThreadState>& state) {
  boost::unique_lock<boost::shared_mutex> guard(m_lock);
  m_states[state->GetThreadId()] = state;
}

void CThreadStatesCollection::RemoveThreadState(const boost::shared_ptr<CThreadState>& state) {
  boost::unique_lock<boost::shared_mutex> guard(m_lock);
  m_states.erase(state->GetThreadId());
}

bool CThreadStatesCollection::IsLoggingEnabled() const { return m_logging_enabled; }

void CThreadStatesCollection::SetLoggingEnabled(bool enabled) { m_logging_enabled = enabled; }

}  // namespace monitoring
