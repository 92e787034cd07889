#pragma once

#include <string>

namespace posixsignalsafelib {

// Where signal handlers append their reports. Plain data in zero-initialised static storage, with
// no constructor or destructor, so that a handler may read it before static initialisation has run
// and after static destruction.
struct SSignalLogTarget {
  unsigned char pathPresent;  // 0 until a path has been set, 1 afterwards
  char path[1024];            // NUL-terminated inside the field: at most 1023 characters of path
  unsigned char followSymlinks;
};

// Every function below may be called from a signal handler.
SSignalLogTarget& GetSignalLogTarget();

// Refuses a path of 1024 characters or more: nothing is copied, the target keeps its earlier state
// and the result is false. Never throws or allocates. May be called again while handlers run: the
// field's last byte is never written, so a racing handler always reads a terminated path.
bool SetLogFilePath(const std::string& path);

// The path field, or null while no path has been set.
const char* GetLogFilePath();

void SetFollowSymlinks(bool follow);
bool GetFollowSymlinks();

}  // namespace posixsignalsafelib
