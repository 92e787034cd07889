#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace monitoring {

class CThreadState;
class CThreadStatesCollection;

// Puts the calling thread into the thread-state collection for its lifetime and logs "Thread
// started." and "Thread finished." on the default section while the collection's logging is on.
// Construct and destroy it on the registered thread: the record is filed under the constructing
// thread's id.
class CThreadStateRegistration {
 public:
  CThreadStateRegistration(const std::string& role, int32_t parentId);
  // Logs a failure as "At ~CThreadStateRegistration." and lets nothing out.
  ~CThreadStateRegistration();
  CThreadStateRegistration(const CThreadStateRegistration&) = delete;
  CThreadStateRegistration& operator=(const CThreadStateRegistration&) = delete;

 private:
  boost::shared_ptr<CThreadState> m_state;
  boost::shared_ptr<CThreadStatesCollection> m_collection;
};

}  // namespace monitoring
