#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logging/trace.h"
#include "posix/posix_file.h"

namespace monitoring {

// What one registered thread is doing: its role and the stack of functions (trace texts) it is
// inside, each with the time it was entered. Only the owning thread pushes and pops; the log's traces
// push and pop through logging::i_thread_trace_stack_t.
class CThreadState : public logging::i_thread_trace_stack_t {
 public:
  struct SFunctionEntry {
    uint32_t start;  // util::get_tick_count() when pushed
    std::string name;
  };

  // Must run on the thread it describes: the record takes the calling thread's id.
  explicit CThreadState(std::string&& role);

  const std::string& GetRole() const;
  uint32_t GetThreadId() const;

  void PushFunction(const std::string& name) override;
  // Removes the innermost entry; callers pop exactly what they pushed, in reverse order.
  void PopFunction() override;

  // True when an entry has been on the stack for more than `seconds` seconds; false for an empty stack.
  bool HasFunctionsOlderThan(uint32_t seconds) const;

  // "Thread: <id>. Role: <role>" and one "    Function: ..." line per function, each ending in CR LF,
  // in one write at the file's position. A null file writes nothing.
  void DumpToFile(const posix::posix_file_ptr_t& file) const;

  // "Thread: <id>. Role: <role>." and one line per function, outermost first, as message lines on
  // the default log section.
  void LogState() const;

  // Test seam: ages are measured with this clock instead of util::get_tick_count; null restores it.
  using tick_source_t = uint32_t (*)();
  static void SetTickSource(tick_source_t source);

 private:
  // Milliseconds since the entry was pushed, modulo 2^32, so that a tick-count wrap
  // between push and reading does not distort the age.
  static uint32_t AgeMs(const SFunctionEntry& entry);

  std::string m_role;
  uint32_t m_thread_id;
  std::vector<SFunctionEntry> m_functions;
};

}  // namespace monitoring
