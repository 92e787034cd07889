#include "base/free_memory.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(FreeMemory, IsTheFreePageCountInWholeMebibytes) {
  const uint64_t expected =
      (static_cast<uint64_t>(::sysconf(_SC_AVPHYS_PAGES)) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE))) >>
      20;
  const uint64_t reported = posix::get_free_memory_mb();
  // Free memory moves between the two readings; a few MiB either way is the same machine state.
  EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(reported), 64.0);
  EXPECT_GT(reported, 0u);
}

}  // namespace
