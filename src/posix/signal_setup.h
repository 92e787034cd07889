#pragma once

#include <string>

namespace posix {

// Tells the crash and signal handlers which file to append their reports to. The handlers read the
// path as NUL-terminated text from a fixed 1024-byte field, so a path of 1024 bytes or more is
// refused with exc::runtime_exc_t and the earlier path stays in force.
void SetSignalLogFilePath(const std::string& path);

}  // namespace posix
