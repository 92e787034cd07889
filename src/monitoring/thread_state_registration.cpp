/*
 * Creates the calling thread's state record and logs the start if the collection allows it, then
 * files the record. Destruction removes the record first and logs the finish afterwards. The held
 * collection pointer keeps the registry alive as long as any registration.
 */
#include "monitoring/thread_state_registration.h"

#include <boost/make_shared.hpp>

#include <exception>

#include "logging/standard_sections.h"
#include "monitoring/thread_state.h"
#include "monitoring/thread_states_collection.h"
#include "text/format_message.h"

namespace monitoring {

CThreadStateRegistration::CThreadStateRegistration(const std::string& role, int32_t parentId)
    : m_state(boost::make_shared<CThreadState>(std::string(role))),
      m_collection(CThreadStatesCollection::Instance()) {
  if (m_collection->IsLoggingEnabled()) {
    // Thread ids are unsigned everywhere in the log; the parent id arrives here as a signed number.
    logging::default_section().message(
        util::format_message("Thread started.  Role: '%1', thread id: %2, parent id: %3.", role,
                             m_state->GetThreadId(), static_cast<uint32_t>(parentId)));
  }
  m_collection->AddThreadState(m_state);
}

CThreadStateRegistration::~CThreadStateRegistration() {
  try {
    m_collection->RemoveThreadState(m_state);
    if (m_collection->IsLoggingEnabled()) {
      logging::default_section().message(
          util::format_message("Thread finished. Role: '%1'.", m_state->GetRole()));
    }
  } catch (const std::exception& e) {
    // Destructors are noexcept by default, so a throw from the logger here would terminate the
    // process; the inner catch swallows it.
    try {
      logging::default_section().error_with_exception("At ~CThreadStateRegistration.", e);
    } catch (...) {
    }
  }
}

}  // namespace monitoring
