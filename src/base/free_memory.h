#pragma once

#include <cstdint>

namespace posix {

// The physical memory free now, in whole MiB (rounded down). Throws posix::errno_exc_t when the
// system cannot tell the free page count or the page size.
uint64_t get_free_memory_mb();

}  // namespace posix
