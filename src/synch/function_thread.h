#pragma once

#include <boost/function.hpp>
#include <boost/thread/thread.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "synch/completion_port.h"

namespace synch {

// Runs one function object on a thread of its own under a name, traced as "Thread [<name>]." on the
// "cli" section. A failure of the body (or of the start) is logged and kept in the embedded completion
// port, and every later Join, GetId and RethrowIfFailed throws it again. Apart from the port, which
// both threads use, the object belongs to the thread that built it.
class Thread {
 public:
  Thread(const boost::function<void()>& body, const std::string& name);
  // Joins a joinable thread; when the join throws (the body failed), logs "Thread [<name>] crashed
  // when trying join." and detaches instead of waiting.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Waits without limit; false when there was nothing left to join. Rethrows a stored failure, before
  // and after the wait. Joining from the thread itself throws boost::thread_resource_error (EDEADLK).
  bool Join();
  // A negative timeout waits without limit; otherwise false when the thread has not ended in time.
  bool Join(int32_t milliseconds);
  // False without a thread, after a failure, and once the thread has been joined or detached; a
  // thread found finished is joined here.
  bool IsRunning();
  bool IsJoinable() const;
  void Detach();
  void Interrupt();
  uint32_t GetId();
  const std::string& GetName() const;
  bool IsFailed();
  std::string GetErrorText();
  void RethrowIfFailed();

  static std::string MakeName(const std::string& name);
  static uint32_t GetCurrentThreadId();
  // Threads are not named on this platform.
  static void SetCurrentThreadName(const std::string& name);

 private:
  void Run(const boost::function<void()>& body, const std::string& name);
  void RequireThread() const;
  void RefuseSelfJoin() const;

  std::unique_ptr<boost::thread> m_thread;
  std::string m_name;
  completion_port_t m_port;
};

}  // namespace synch
