#include "posixsignalsafelib/tracer_path.h"

#include <climits>
#include <cstring>
#include <string>

#include "text/system_root.h"

namespace posixsignalsafelib {

namespace {

char g_tracerPath[PATH_MAX];
const char* volatile g_tracerPathOverride = nullptr;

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

}  // namespace posixsignalsafelib
