/*
 * Keeps per-thread contexts in two independent stores. GetCurrent keeps one in thread-specific
 * storage that is freed with the thread, and GetCurrentFromRegistry keeps another in a map keyed
 * by thread id until exit. A context links to its parent for the inherited settings. It also holds
 * a deque of workload counters whose front is the running one: pushing pauses the old front, and
 * popping the front resumes the next.
 */
#include "synch/thread_context.h"

#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/tss.hpp>

#include <algorithm>
#include <map>

#include "synch/current_thread_id.h"
#include "workload/time_ratio_counter.h"

namespace synch {

namespace {

using context_ptr_t = boost::shared_ptr<CThreadContext>;

// The three are never destroyed: threads still running at exit take and release their contexts until
// the very end. Each thread's value in the slot is released when the thread ends; the main thread's
// stays.
boost::thread_specific_ptr<context_ptr_t>& current_slot() {
  static auto* const slot = new boost::thread_specific_ptr<context_ptr_t>();
  return *slot;
}

boost::mutex& registry_mutex() {
  static boost::mutex* const mutex = new boost::mutex();
  return *mutex;
}

std::map<uint32_t, context_ptr_t>& registry() {
  static auto* const contexts = new std::map<uint32_t, context_ptr_t>();
  return *contexts;
}

}  // namespace

CThreadContext::CThreadContext() : m_unrestricted(false), m_inherit(true) {}

boost::shared_ptr<CThreadContext> CThreadContext::GetCurrent() {
  boost::thread_specific_ptr<context_ptr_t>& slot = current_slot();
  // The slot owns a heap-allocated shared pointer. Deleting it at thread exit drops only this
  // thread's reference, so the context lives on while a child still holds it as its parent.
  if (slot.get() == nullptr) {
    slot.reset(new context_ptr_t());
  }
  context_ptr_t& holder = *slot.get();
  if (!holder) {
    holder.reset(new CThreadContext());
  }
  return holder;
}

boost::shared_ptr<CThreadContext> CThreadContext::GetCurrentFromRegistry() {
  context_ptr_t* entry = nullptr;
  {
    boost::mutex::scoped_lock guard(registry_mutex());
    // operator[] inserts an empty entry on the thread's first call, and that entry is filled
    // below.
    entry = &registry()[GetCurrentThreadId()];
  }
  // Only the thread itself writes its own entry, and map nodes stay where they are, so the entry may
  // be filled outside the lock.
  if (!*entry) {
    entry->reset(new CThreadContext());
  }
  return *entry;
}

void CThreadContext::SetParent(const boost::shared_ptr<CThreadContext>& parent) { m_parent = parent; }

boost::shared_ptr<CThreadContext> CThreadContext::GetParent() const { return m_parent; }

void CThreadContext::SetUnrestricted() { m_unrestricted = true; }

void CThreadContext::DisableInheritance() { m_inherit = false; }

bool CThreadContext::IsUnrestricted() const {
  const CThreadContext* context = this;
  // Example: a child with the switch off and inheritance on, whose parent has the switch on,
  // answers true. After DisableInheritance on the child, it answers false without looking at the
  // parent.
  for (;;) {
    const bool answer = context->m_unrestricted;
    if (answer || !context->m_inherit || !context->m_parent) {
      return answer;
    }
    context = context->m_parent.get();
  }
}

void CThreadContext::SetInheritedId(int id) {
  boost::recursive_mutex::scoped_lock guard(m_mutex);
  m_inherited_id = id;
}

void CThreadContext::ResetInheritedId() {
  boost::recursive_mutex::scoped_lock guard(m_mutex);
  m_inherited_id = boost::none;
}

boost::optional<int> CThreadContext::GetInheritedId() {
  boost::recursive_mutex::scoped_lock guard(m_mutex);
  if (m_inherited_id) {
    return m_inherited_id;
  }
  // Example: with the child unset, the parent unset and the grandparent set to 7, the answer is 7;
  // a ResetInheritedId on the grandparent makes it empty.
  return m_parent ? m_parent->GetInheritedId() : boost::optional<int>();
}

void CThreadContext::PushCounter(const counter_ptr_t& counter) {
  if (!m_counters.empty()) {
    m_counters.front()->Pause();
  }
  // The old top is paused before the new counter starts, so their running times do not overlap.
  counter->Start();
  m_counters.push_front(counter);
}

void CThreadContext::PauseIfTop(const counter_ptr_t& counter) {
  if (!m_counters.empty() && m_counters.front() == counter) {
    counter->Pause();
  }
}

void CThreadContext::ResumeIfTop(const counter_ptr_t& counter) {
  if (!m_counters.empty() && m_counters.front() == counter) {
    counter->Resume();
  }
}

void CThreadContext::PopCounter(const counter_ptr_t& counter, const boost::posix_time::ptime& stopTime,
                                uint64_t amount) {
  if (!m_counters.empty()) {
    if (m_counters.front() == counter) {
      m_counters.pop_front();
      if (!m_counters.empty()) {
        m_counters.front()->Resume();
      }
    } else {
      // Example: with the stack A, B, C (A on top), popping B erases it and leaves A running;
      // popping A instead resumes B.
      const auto found = std::find(m_counters.begin(), m_counters.end(), counter);
      if (found != m_counters.end()) {
        m_counters.erase(found);
      }
    }
  }
  // A counter that was not on the stack at all is still stopped here.
  if (amount != 0) {
    counter->Stop(amount, stopTime);
  } else {
    counter->Stop(stopTime);
  }
}

void CThreadContext::RemoveCounter(const counter_ptr_t& counter) {
  m_counters.erase(std::remove(m_counters.begin(), m_counters.end(), counter), m_counters.end());
}

CThreadContext::counters_t& CThreadContext::GetCounters() { return m_counters; }

}  // namespace synch
