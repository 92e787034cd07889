#pragma once

#include <boost/thread/mutex.hpp>

#include <string>

namespace synch {

// The stop event through which long-running work learns that it should stop. Only its construction
// and reason are here so far: the stop-event registry stores and hands down pointers to it.
class CStopEvt {
 public:
  // The reason "Operation is terminated.".
  CStopEvt();
  explicit CStopEvt(const std::string& reason);
  CStopEvt(const CStopEvt&) = delete;
  CStopEvt& operator=(const CStopEvt&) = delete;

  std::string GetReason();

 private:
  boost::mutex m_mutex;
  std::string m_reason;
};

}  // namespace synch
