#pragma once

#include <memory>

namespace posixsignalsafelib {

class CSignalHandlerCtrlCThreadSyncPoint;

// A copy of the process-wide slot that SetCtrlCSyncPoint fills; the handlers hold it while they post.
std::shared_ptr<CSignalHandlerCtrlCThreadSyncPoint> GetCtrlCSyncPoint();

}  // namespace posixsignalsafelib
