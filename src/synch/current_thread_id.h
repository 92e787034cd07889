#pragma once

#include <cstdint>

namespace synch {

// The calling thread's id as logs, exceptions and thread registries show it; never fails.
uint32_t GetCurrentThreadId();

}  // namespace synch
