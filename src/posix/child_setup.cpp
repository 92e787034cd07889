/*
 * Steps a forked child takes on itself before it executes its program. They reset the signal mask
 * and dispositions, either throwing on failure or quietly and without throwing, and close
 * inherited descriptors.
 */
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
    // Only this fixed range is reset; numbers above kLastResetSignal keep whatever disposition the
    // child inherited.
    for (int number = 1; number <= kLastResetSignal; ++number) {
      // Their disposition cannot be changed, and asking fails.
      if (number == SIGKILL || number == SIGSTOP) continue;
      if (signal(number, SIG_DFL) == SIG_ERR) {
        throw errno_exc_t("Failed to set default handler for signal: %1.", util::to_string(number), errno);
      }
    }
  } catch (const std::exception& e) {
    // Any failure, including the errno exception built above, leaves with this one trace entry
    // added.
    exc::rethrow_with_trace("Failed to clear signal handlers.", e);
  }
}

void DefaultCaughtSignals() {
  // Numbers the C library keeps for itself are refused and skipped.
  for (int number = 1; number < NSIG; ++number) {
    struct sigaction current;
    // A number the query refuses is skipped rather than treated as an error, as nothing may be
    // thrown here.
    if (sigaction(number, nullptr, &current) != 0) continue;
    // SA_SIGINFO is tested first because its handler shares storage with sa_handler; either form
    // counts as a caught signal.
    if ((current.sa_flags & SA_SIGINFO) != 0 ||
        (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)) {
      // Zero-initialised, so the new action has an empty mask and no flags; its result is ignored.
      struct sigaction fallback = {};
      fallback.sa_handler = SIG_DFL;
      sigaction(number, &fallback, nullptr);
    }
  }
}

void CloseOtherDescriptors(const std::vector<int>& keep) {
  for (int fd = 3; fd <= kLastClosedDescriptor; ++fd) {
    // A linear search for each descriptor, so `keep` is expected to stay short.
    if (std::find(keep.begin(), keep.end(), fd) == keep.end()) close(fd);
  }
}

}  // namespace posix
