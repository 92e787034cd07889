#pragma once

// Having what a step changed on disk: a file or a directory flushed through a descriptor of its own, or,
// for a directory that cannot be opened at all, with its whole file system.

#include <string>

namespace standin {

// Flushes `name` of `directory` (a regular file or a directory; "." for the directory itself) to disk,
// needing no more rights than writing did: a file that may be written but not read is opened for
// writing, and a directory that cannot be opened at all (mode 0311 as a user other than root) is
// flushed with its whole file system, through the nearest folder above it on that file system that can
// be opened, up to the system root and never above it. Anything else, or nothing there, has nothing of
// its own to flush. False with `reason` set when it fails.
bool FlushAt(int directory, const std::string& name, const std::string& shown, std::string& reason);

}  // namespace standin
