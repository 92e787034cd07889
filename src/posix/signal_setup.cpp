#include "posix/signal_setup.h"

#include "exc/runtime_exc.h"
#include "posixsignalsafelib/signal_log_target.h"

namespace posix {

void SetSignalLogFilePath(const std::string& path) {
  if (!posixsignalsafelib::SetLogFilePath(path)) {
    throw exc::runtime_exc_t(
        "Failed to set the signal log file path [%1]: the path is %2 bytes long, at most 1023 fit.", path,
        path.size());
  }
}

}  // namespace posix
