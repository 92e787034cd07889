#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace monitoring {

// What one registered thread is doing: its role and the stack of functions (trace texts) it is
// inside, each with the time it was entered. Only the owning thread pushes and pops.
class CThreadState {
 public:
  struct SFunctionEntry {
    uint32_t start;  // util::get_tick_count() when pushed
    std::string name;
  };

  // Must run on the thread it describes: the record takes the calling thread's id.
  explicit CThreadState(std::string&& role);

  const std::string& GetRole() const;
  uint32_t GetThreadId() const;

  void PushFunction(const std::string& name);
  // Removes the innermost entry; callers pop exactly what they pushed, in reverse order.
  void PopFunction();

  // "Thread: <id>. Role: <role>." and one line per function, outermost first, as message lines on
  // the default log section.
  void LogState() const;

 private:
  std::string m_role;
  uint32_t m_thread_id;
  std::vector<SFunctionEntry> m_functions;
};

}  // namespace monitoring
