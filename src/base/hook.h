#pragma once

#include <atomic>

namespace util {

template <class Signature>
class hook_t;

// A seam through which a lower layer calls up into a higher one (see "Layers" in README.md). The
// lower layer owns the hook and calls through it; the higher layer fills it when it starts or when
// its process-wide object is made. A hook that nobody filled is empty, and its caller then does what
// the process does without that higher layer (usually: uses the option's default, or nothing).
//
// Filled and read from any thread; meant to be a namespace-scope object, which is constant-initialised
// and so usable from static initialisers.
template <class R, class... Args>
class hook_t<R(Args...)> {
 public:
  using function_t = R (*)(Args...);

  constexpr hook_t() noexcept : m_function(nullptr) {}
  hook_t(const hook_t&) = delete;
  hook_t& operator=(const hook_t&) = delete;

  void set(function_t function) { m_function.store(function, std::memory_order_release); }
  // Empty while nobody filled the hook.
  function_t get() const { return m_function.load(std::memory_order_acquire); }

 private:
  std::atomic<function_t> m_function;
};

}  // namespace util
