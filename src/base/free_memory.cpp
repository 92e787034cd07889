/*
 * Reports free physical memory in MiB by multiplying sysconf's available page count by its page
 * size.
 */
#include "base/free_memory.h"

#include <unistd.h>

#include <cerrno>

#include "exc/errno_exc.h"

namespace posix {

uint64_t get_free_memory_mb() {
  // Cleared first, so the exception does not carry a stale code.
  errno = 0;
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  if (pages == -1) throw errno_exc_t("Cannot get free memory pages count", errno);
  errno = 0;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size == -1) throw errno_exc_t("Cannot get memory page size", errno);
  // For example, 262144 pages of 4096 bytes give 1024.
  return (static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size)) >> 20;
}

}  // namespace posix
