#include "posixsignalsafelib/tracer_path.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <string>

#include "text/system_root.h"

namespace posixsignalsafelib {

namespace {

char g_tracerPath[PATH_MAX];
const char* volatile g_tracerPathOverride = nullptr;

constexpr int kTracerTimeLimitMs = 30000;
// Read by signal handlers: a lock-free atomic.
std::atomic<int> g_tracerTimeLimitOverride{0};
static_assert(std::atomic<int>::is_always_lock_free, "the time limit is read inside signal handlers");

const bool g_tracerPathPrepared = (PrepareTracerPath(), true);

}  // namespace

const char* GetTracerPath() {
  const char* override = g_tracerPathOverride;
  return override != nullptr ? override : g_tracerPath;
}

void PrepareTracerPath() {
  if (g_tracerPath[0] != '\0') return;
  const std::string path = util::system_path("/bin/pstack");
  // A root too long for the buffer leaves the path empty: the tracer then fails to start and the
  // report says so, which beats running a tool from a cut path.
  if (path.size() < sizeof(g_tracerPath)) memcpy(g_tracerPath, path.c_str(), path.size() + 1);
}

void SetTracerPathOverride(const char* path) { g_tracerPathOverride = path; }

int GetTracerTimeLimit() {
  const int override = g_tracerTimeLimitOverride.load();
  return override > 0 ? override : kTracerTimeLimitMs;
}

void SetTracerTimeLimitOverride(int milliseconds) { g_tracerTimeLimitOverride = milliseconds; }

}  // namespace posixsignalsafelib
