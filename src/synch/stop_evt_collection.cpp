/*
 * Maps each thread id to the stop event of the work it serves. A thread_t's body uses
 * CStopEvtThreadRegistration to copy its creator's entry when it starts and to drop its own entry
 * when the body ends. Entries share the CStopEvt object, so stopping the creator's event reaches
 * the threads that inherited it.
 */
#include "synch/stop_evt_collection.h"

#include "logging/standard_sections.h"
#include "synch/current_thread_id.h"

namespace synch {

boost::shared_ptr<CStopEvtCollection> CStopEvtCollection::Instance() {
  // Never destroyed: threads still running at exit unregister here until the very end.
  static boost::mutex* const creation_mutex = new boost::mutex();
  static auto* const instance = new boost::shared_ptr<CStopEvtCollection>();
  // Always under the lock: reading the shared pointer while another thread assigns it is a race.
  boost::mutex::scoped_lock guard(*creation_mutex);
  if (!*instance) {
    instance->reset(new CStopEvtCollection());
  }
  return *instance;
}

CStopEvtCollection::CStopEvtCollection() = default;

void CStopEvtCollection::SetForCurrentThread(const stop_evt_ptr_t& stopEvt) {
  boost::mutex::scoped_lock guard(m_mutex);
  // Replaces any earlier entry of the calling thread.
  m_entries[GetCurrentThreadId()] = stopEvt;
}

CStopEvtCollection::stop_evt_ptr_t CStopEvtCollection::GetForCurrentThread() {
  boost::mutex::scoped_lock guard(m_mutex);
  const auto found = m_entries.find(GetCurrentThreadId());
  return found == m_entries.end() ? stop_evt_ptr_t() : found->second;
}

void CStopEvtCollection::InheritFromThread(uint32_t creatorId) {
  boost::mutex::scoped_lock guard(m_mutex);
  const auto creator = m_entries.find(creatorId);
  if (creator == m_entries.end()) {
    return;
  }
  const stop_evt_ptr_t inherited = creator->second;
  // A creator whose entry holds an empty pointer gives the child an entry with an empty pointer
  // too, which GetForCurrentThread reports the same way as no entry.
  m_entries[GetCurrentThreadId()] = inherited;
}

void CStopEvtCollection::RemoveCurrentThread() {
  boost::mutex::scoped_lock guard(m_mutex);
  m_entries.erase(GetCurrentThreadId());
}

CStopEvtThreadRegistration::CStopEvtThreadRegistration(uint32_t creatorId)
    : m_collection(CStopEvtCollection::Instance()) {
  m_collection->InheritFromThread(creatorId);
}

CStopEvtThreadRegistration::~CStopEvtThreadRegistration() {
  try {
    m_collection->RemoveCurrentThread();
  } catch (const std::exception& e) {
    try {
      logging::default_section().error_with_exception("At ~CStopEvtThreadRegistration.", e);
    } catch (...) {
    }
  }
}

}  // namespace synch
