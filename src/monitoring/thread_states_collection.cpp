#include "monitoring/thread_states_collection.h"

#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

#include "base/process_clock.h"
#include "fs/fs_operations.h"
#include "logging/trace.h"
#include "posix/posix_file.h"

namespace monitoring {

namespace {

// Built during static initialisation, before any thread can race for the registry. Neither it nor the
// collection is ever destroyed: threads still running at exit unregister, and their traces look up
// their records, until the very end.
boost::mutex& creation_mutex() {
  static boost::mutex* const mutex = new boost::mutex();
  return *mutex;
}
const bool g_creation_mutex_built = (creation_mutex(), true);

}  // namespace

boost::shared_ptr<CThreadStatesCollection> CThreadStatesCollection::Instance() {
  static auto* const holder = new boost::shared_ptr<CThreadStatesCollection>();
  boost::mutex::scoped_lock guard(creation_mutex());
  if (!*holder) {
    holder->reset(new CThreadStatesCollection());
  }
  return *holder;
}

CThreadStatesCollection::CThreadStatesCollection() {
  // The log's traces look up the calling thread's record through this hook from now on.
  logging::set_thread_trace_stack_source([]() -> boost::shared_ptr<logging::i_thread_trace_stack_t> {
    return Instance()->GetCurrentThreadState();
  });
}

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

void CThreadStatesCollection::LogThreadStates() {
  boost::shared_lock<boost::shared_mutex> guard(m_lock);
  for (const auto& entry : m_states) {
    entry.second->LogState();
  }
}

void CThreadStatesCollection::SetTraceFile(const std::string& base) {
  boost::unique_lock<boost::shared_mutex> guard(m_lock);
  m_trace_path = base.empty() ? std::string() : base + ".trace";
}

void CThreadStatesCollection::DumpThreadStates() {
  boost::shared_lock<boost::shared_mutex> guard(m_lock);
  if (m_trace_path.empty() || !util::fs_path_exists(m_trace_path)) {
    return;
  }
  const posix::posix_file_ptr_t file = posix::posix_file_t::Open4ReadWrite(m_trace_path, true, true);
  file->set_size(0);
  for (const auto& entry : m_states) {
    entry.second->DumpToFile(file);
  }
}

}  // namespace monitoring
