#pragma once

#include <pthread.h>

namespace util {

// Sets whether the calling thread may be cancelled (PTHREAD_CANCEL_ENABLE or PTHREAD_CANCEL_DISABLE)
// for the lifetime of the object, and puts the earlier state back at its end. A cancellation request
// that arrives while cancellation is disabled stays pending until the thread next reaches a
// cancellation point with it enabled.
class cancel_state_scope_t {
 public:
  explicit cancel_state_scope_t(int state) { pthread_setcancelstate(state, &m_previous); }
  ~cancel_state_scope_t() {
    int ignored = 0;
    pthread_setcancelstate(m_previous, &ignored);
  }
  cancel_state_scope_t(const cancel_state_scope_t&) = delete;
  cancel_state_scope_t& operator=(const cancel_state_scope_t&) = delete;

 private:
  int m_previous = PTHREAD_CANCEL_ENABLE;
};

}  // namespace util
