/*
 * Keeps one thread's record: its role, its id and a stack of the functions it is inside, each
 * stamped with the tick at which it was entered. PushFunction and PopFunction change the stack
 * from the owning thread. HasFunctionsOlderThan, DumpToFile and LogState only read it, and all of
 * them measure ages against the same replaceable clock.
 */
#include "monitoring/thread_state.h"

#include <atomic>
#include <utility>

#include "base/process_clock.h"
#include "logging/standard_sections.h"
#include "text/format_message.h"

namespace monitoring {

namespace {

std::atomic<CThreadState::tick_source_t> g_tick_source{nullptr};

uint32_t now_ms() {
  // The pointer is loaded once, so a concurrent SetTickSource cannot swap the clock between the
  // null test and the call.
  const CThreadState::tick_source_t source = g_tick_source.load();
  return source ? source() : util::get_tick_count();
}

}  // namespace

void CThreadState::SetTickSource(tick_source_t source) { g_tick_source.store(source); }

uint32_t CThreadState::AgeMs(const SFunctionEntry& entry) { return now_ms() - entry.start; }

CThreadState::CThreadState(std::string&& role)
    : m_role(std::move(role)), m_thread_id(util::get_current_thread_id()) {}

const std::string& CThreadState::GetRole() const { return m_role; }

uint32_t CThreadState::GetThreadId() const { return m_thread_id; }

void CThreadState::PushFunction(const std::string& name) {
  m_functions.push_back(SFunctionEntry{now_ms(), name});
}

void CThreadState::PopFunction() {
  // Popping an empty stack does nothing rather than failing.
  if (!m_functions.empty()) {
    m_functions.pop_back();
  }
}

bool CThreadState::HasFunctionsOlderThan(uint32_t seconds) const {
  const uint32_t limit_ms = seconds * 1000u;
  for (const SFunctionEntry& entry : m_functions) {
    // The comparison is strict: with seconds = 5, an age of 5000 ms gives false and 5001 ms gives
    // true.
    if (AgeMs(entry) > limit_ms) {
      return true;
    }
  }
  return false;
}

void CThreadState::DumpToFile(const posix::posix_file_ptr_t& file) const {
  if (!file) {
    return;
  }
  std::string text = "Thread: " + std::to_string(m_thread_id) + ". Role: " + m_role + "\r\n";
  for (const SFunctionEntry& entry : m_functions) {
    // Integer division truncates, so an age of 2999 ms prints as "1 seconds ago" only from 1000 to
    // 1999 ms, and 2999 ms prints "2".
    text += "    Function: " + entry.name + ". Time: " + std::to_string(AgeMs(entry) / 1000) +
            " seconds ago.\r\n";
  }
  file->Write(text.size(), text.data());
}

void CThreadState::LogState() const {
  logging::log_section_t& section = logging::default_section();
  section.message(util::format_message("Thread: %1. Role: %2.", m_thread_id, m_role));
  for (const SFunctionEntry& entry : m_functions) {
    section.message(
        util::format_message("    Function: %1. Time: %2 seconds ago.", entry.name, AgeMs(entry) / 1000));
  }
}

}  // namespace monitoring
