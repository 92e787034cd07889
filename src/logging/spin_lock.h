#pragma once

#include <atomic>
#include <thread>

namespace logging {

// Tells the processor that the thread is busy-waiting, so that a sibling hardware thread runs on.
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A lock for critical sections of a few instructions, taken by threads that would otherwise sleep in
// the kernel and be woken again for every record they log. A waiter spins, and yields its processor
// now and then, so that a holder that lost its processor gets it back.
class spin_lock_t {
 public:
  void lock() {
    for (unsigned round = 1; m_locked.exchange(true, std::memory_order_acquire); ++round) {
      while (m_locked.load(std::memory_order_relaxed)) {
        if (round % kRoundsPerYield == 0) {
          std::this_thread::yield();
        } else {
          cpu_relax();
        }
        ++round;
      }
    }
  }
  void unlock() { m_locked.store(false, std::memory_order_release); }

 private:
  static constexpr unsigned kRoundsPerYield = 64;

  std::atomic<bool> m_locked{false};
};

}  // namespace logging
