#include "synch/stop_evt.h"

namespace synch {

CStopEvt::CStopEvt() : CStopEvt("Operation is terminated.") {}

CStopEvt::CStopEvt(const std::string& reason) : m_reason(reason) {}

std::string CStopEvt::GetReason() {
  boost::mutex::scoped_lock guard(m_mutex);
  return m_reason;
}

}  // namespace synch
