#include "monitoring/thread_state.h"

#include <utility>

#include "io/process_clock.h"
#include "logging/standard_sections.h"
#include "text/format_message.h"

namespace monitoring {

CThreadState::CThreadState(std::string&& role)
    : m_role(std::move(role)), m_thread_id(util::get_current_thread_id()) {}

const std::string& CThreadState::GetRole() const { return m_role; }

uint32_t CThreadState::GetThreadId() const { return m_thread_id; }

void CThreadState::PushFunction(const std::string& name) {
  m_functions.push_back(SFunctionEntry{util::get_tick_count(), name});
}

void CThreadState::PopFunction() {
  if (!m_functions.empty()) {
    m_functions.pop_back();
  }
}

void CThreadState::LogState() const {
  logging::log_section_t& section = logging::default_section();
  section.message(util::format_message("Thread: %1. Role: %2.", m_thread_id, m_role));
  for (const SFunctionEntry& entry : m_functions) {
    // Ages are taken modulo 2^32, so an entry pushed just before the tick count wraps keeps its age.
    const uint32_t age_ms = util::get_tick_count() - entry.start;
    section.message(
        util::format_message("    Function: %1. Time: %2 seconds ago.", entry.name, age_ms / 1000));
  }
}

}  // namespace monitoring
