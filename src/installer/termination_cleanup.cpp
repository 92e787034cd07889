#include "installer/termination_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "posix/child_process.h"

namespace oskelinstaller {

namespace {

const int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A process has one or two admin files at a time; tests make a few more.
constexpr int kSlotCount = 16;

enum ESlotState : int { kFree = 0, kClaimed = 1, kCovered = 2 };

// The handlers read a path only while its slot is kCovered; it is written while kClaimed.
struct SSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

SSlot g_slots[kSlotCount];

// The tool's place and the signal passed on to it, in one word so that the handler and the thread
// that starts and ends the tool each see the other's change whole: the low half is the tool (kNoTool,
// kToolStarting or its pidfd), the high half the signal passed on (0 for none). The handler only ever
// sets the signal of a held place; the place is taken, filled and given up by its holder.
//
// A signal goes to the tool through its pidfd, which names the tool also once it has been reaped, so
// the holder may reap the tool at any time. The pidfd itself stays open until the place is given up,
// and for good when a signal was passed on: a handler may still be on its way to the pidfd then, and
// the process ends instead.
constexpr int32_t kNoTool = -1;
constexpr int32_t kToolStarting = -2;

constexpr uint64_t ToolState(int32_t tool, int signal) {
  return static_cast<uint64_t>(static_cast<uint32_t>(signal)) << 32 | static_cast<uint32_t>(tool);
}
int32_t ToolOf(uint64_t state) { return static_cast<int32_t>(static_cast<uint32_t>(state)); }
int SignalOf(uint64_t state) { return static_cast<int>(state >> 32); }

std::atomic<uint64_t> g_tool{ToolState(kNoTool, 0)};

static_assert(std::atomic<int>::is_always_lock_free, "the handlers read the slot states");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the handlers read and change the tool's place");

void RemoveCoveredFiles() {
  for (SSlot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) == kCovered) unlink(slot.path);
  }
}

void RestoreDefaultAction(int signal) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

extern "C" void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  uint64_t state = g_tool.load();
  for (;;) {
    const int32_t tool = ToolOf(state);
    if (tool == kNoTool || SignalOf(state) != 0) {
      // No tool to wait for, or the second signal: the end comes now. The handler runs with every
      // signal held back, so the signal raised here is delivered with its default action as soon as
      // the handler returns.
      RemoveCoveredFiles();
      RestoreDefaultAction(signal);
      raise(signal);
      break;
    }
    if (g_tool.compare_exchange_weak(state, ToolState(tool, signal))) {
      // A tool still being started gets the signal from FillPlace.
      if (tool >= 0) posix::CChildProcess::SendSignal(tool, signal);
      break;
    }
  }
  errno = savedErrno;
}

// The holder's steps, shared by the package runner's CTerminationPassedToTool and the child
// processes that the relay of posix::CChildProcess lets take part.

bool TakePlace() {
  // The handler never leaves a signal behind in a free place: with no tool it ends the process.
  uint64_t free = ToolState(kNoTool, 0);
  return g_tool.compare_exchange_strong(free, ToolState(kToolStarting, 0));
}

int GivePlaceUp() { return SignalOf(g_tool.exchange(ToolState(kNoTool, 0))); }

// False when the place was given up.
bool FillPlace(pid_t pid, int pidfd) {
  if (pidfd < 0) {
    // Nothing to pass a signal on through once the tool may be reaped: signals act on this process
    // alone from now on. One that came while the tool was being started goes to it now, while its
    // pid cannot name another process, and ends this process at once.
    const int signal = GivePlaceUp();
    if (signal != 0) {
      if (pid > 0) kill(pid, signal);
      EndByTerminationSignal(signal);
    }
    return false;
  }
  uint64_t state = g_tool.load();
  while (!g_tool.compare_exchange_weak(state, ToolState(pidfd, SignalOf(state)))) {
  }
  // Passed on here or by the handler, never by both: the handler passes on only what finds the
  // tool's pidfd in place.
  if (SignalOf(state) != 0) posix::CChildProcess::SendSignal(pidfd, SignalOf(state));
  return true;
}

bool OnChildStarting() { return TakePlace(); }

bool OnChildStarted(pid_t pid, int pidfd) { return FillPlace(pid, pidfd); }

void OnChildEnded() {
  const int signal = GivePlaceUp();
  if (signal != 0) EndByTerminationSignal(signal);
}

}  // namespace

void InstallTerminationCleanup() {
  for (int signal : kTerminationSignals) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &OnTerminationSignal;
    sigfillset(&action.sa_mask);
    // Reads of the tool's pipes and the wait for it go on after a signal was passed on.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
  // Every child the installer waits for, not only the package tools run by the package runner.
  posix::CChildProcess::SetSignalRelay(&OnChildStarting, &OnChildStarted, &OnChildEnded);
}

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

CTerminationPassedToTool::~CTerminationPassedToTool() {
  if (!m_holds) return;
  const int signal = Ended();
  if (signal != 0) EndByTerminationSignal(signal);
}

bool CTerminationPassedToTool::Starting() {
  if (!m_holds) m_holds = TakePlace();
  return m_holds;
}

void CTerminationPassedToTool::Started(pid_t tool, int pidfd) {
  if (!m_holds || tool <= 0) return;
  m_holds = FillPlace(tool, pidfd);
}

int CTerminationPassedToTool::Ended() {
  if (!m_holds) return 0;
  m_holds = false;
  return GivePlaceUp();
}

void EndByTerminationSignal(int signal) {
  RemoveCoveredFiles();
  RestoreDefaultAction(signal);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // Not reached: the signal's default action ends the process.
  _exit(128 + signal);
}

}  // namespace oskelinstaller
