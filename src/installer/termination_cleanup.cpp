#include "installer/termination_cleanup.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace oskelinstaller {

namespace {

const int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A process has one or two admin files at a time; tests make a few more.
constexpr int kSlotCount = 16;

enum ESlotState : int { kFree = 0, kClaimed = 1, kCovered = 2 };

// The handlers read a path only while its slot is kCovered; it is written while kClaimed.
struct SSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

SSlot g_slots[kSlotCount];

static_assert(std::atomic<int>::is_always_lock_free, "the handlers read the slot states");

extern "C" void RemoveCoveredFilesAndEnd(int signal) {
  const int savedErrno = errno;
  for (SSlot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) == kCovered) unlink(slot.path);
  }
  // Installed with SA_RESETHAND: the disposition is the default again, and the signal raised here is
  // delivered as soon as the handler returns.
  raise(signal);
  errno = savedErrno;
}

sigset_t TerminationSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kTerminationSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

void InstallTerminationCleanup() {
  for (int signal : kTerminationSignals) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &RemoveCoveredFilesAndEnd;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}

CTerminationSignalsHeld::CTerminationSignalsHeld() {
  const sigset_t set = TerminationSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

CTerminationSignalsHeld::~CTerminationSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

CTerminationCleanupFile::~CTerminationCleanupFile() { Forget(); }

bool CTerminationCleanupFile::Cover(const std::string& path) {
  Forget();
  if (path.size() >= PATH_MAX) return false;
  for (int index = 0; index < kSlotCount; ++index) {
    SSlot& slot = g_slots[index];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kCovered, std::memory_order_release);
    m_slot = index;
    return true;
  }
  return false;
}

void CTerminationCleanupFile::Forget() {
  if (m_slot < 0) return;
  g_slots[m_slot].state.store(kFree, std::memory_order_release);
  m_slot = -1;
}

}  // namespace oskelinstaller
