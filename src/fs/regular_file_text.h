#pragma once

#include <cstdint>
#include <string>

namespace util {

// Reads the whole of a file that something outside the process controls (a configuration or options
// file), so that what is at the path can neither hang nor flood the reader: the path is opened
// without blocking (a FIFO without a writer would wait for one), and only a regular file (links
// followed) of at most `max_size` bytes is read, also when it grows while it is read.
//
// False, `text` untouched, when nothing is at the path (ENOENT, a dangling link included). Otherwise
// throws: posix::errno_exc_t with `open_failure` (its "%1" the path) when the path cannot be opened,
// "Cannot read file [<path>]." when a read fails, "File [<path>] is not a regular file." and "File
// [<path>] is larger than <max_size> bytes.".
bool fs_read_regular_file(const std::string& path, uint64_t max_size, std::string& text,
                          const std::string& open_failure = "Cannot open file [%1].");

}  // namespace util
