#include "posix/child_setup.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "text/number_text.h"

namespace posix {

namespace {

const int kLastResetSignal = 31;
const int kLastClosedDescriptor = 1023;

}  // namespace

void ResetSignalHandlers() {
  try {
    sigset_t empty;
    if (sigemptyset(&empty) == -1) throw errno_exc_t("Failed to creat empty sigset.", errno);
    if (sigprocmask(SIG_SETMASK, &empty, nullptr) == -1)
      throw errno_exc_t("Failed to clear sigprocmask.", errno);
    for (int number = 1; number <= kLastResetSignal; ++number) {
      // Their disposition cannot be changed, and asking fails.
      if (number == SIGKILL || number == SIGSTOP) continue;
      if (signal(number, SIG_DFL) == SIG_ERR) {
        throw errno_exc_t("Failed to set default handler for signal: %1.", util::to_string(number), errno);
      }
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to clear signal handlers.", e);
  }
}

void CloseOtherDescriptors(const std::vector<int>& keep) {
  for (int fd = 3; fd <= kLastClosedDescriptor; ++fd) {
    if (std::find(keep.begin(), keep.end(), fd) == keep.end()) close(fd);
  }
}

}  // namespace posix
