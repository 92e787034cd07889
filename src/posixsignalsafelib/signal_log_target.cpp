/*
 * Holds the one log target that signal handlers read, in a single static record. A new path is
 * published by copying the text first and raising the presence flag afterwards, with full fences
 * between the two steps. A handler that sees the flag therefore also sees the complete path.
 */
#include "posixsignalsafelib/signal_log_target.h"

#include <atomic>
#include <cstring>

namespace posixsignalsafelib {

namespace {
SSignalLogTarget g_target;
}  // namespace

SSignalLogTarget& GetSignalLogTarget() { return g_target; }

bool SetLogFilePath(const std::string& path) {
  constexpr size_t kLastByte = sizeof(g_target.path) - 1;
  if (path.size() > kLastByte) return false;
  strncpy(g_target.path, path.c_str(), kLastByte);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  g_target.pathPresent = 1;
  // Makes the path visible to handlers on other threads once they see the flag.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return true;
}

const char* GetLogFilePath() {
  // The volatile read makes each call load the flag afresh instead of reusing a value the compiler
  // kept from an earlier read.
  if (*static_cast<volatile unsigned char*>(&g_target.pathPresent) == 0) return nullptr;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return g_target.path;
}

void SetFollowSymlinks(bool follow) { g_target.followSymlinks = follow ? 1 : 0; }

bool GetFollowSymlinks() { return g_target.followSymlinks != 0; }

}  // namespace posixsignalsafelib
