/*
 * Forwards to util::get_current_thread_id, the same number Thread::GetCurrentThreadId gives.
 */
#include "synch/current_thread_id.h"

#include "base/process_clock.h"

namespace synch {

uint32_t GetCurrentThreadId() { return util::get_current_thread_id(); }

}  // namespace synch
