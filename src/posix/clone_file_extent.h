#pragma once

#include <cstdint>

namespace posix {

// Shares `length` bytes of the source file, from `sourceOffset`, into the target file at
// `targetOffset` with the file system's clone-range request; returns the request's result. File
// systems without block sharing (ext4, tmpfs) refuse it.
int clone_file_extent(int targetFd, uint64_t targetOffset, int sourceFd, uint64_t sourceOffset,
                      uint64_t length);

}  // namespace posix
