#pragma once

#include <cstdint>
#include <string>

namespace util {

// The whole text of a file that something outside the process controls (a configuration or options
// file), read so that what is at the path can neither hang nor flood the reader: the path is opened
// without blocking (a FIFO without a writer would wait for one), and only a regular file (links
// followed) of at most a given size is read, also when it grows while it is read. Opening and reading
// are two steps, so that a caller can tell a path it could not open from a file it could not read.
class regular_file_text_t {
 public:
  // Nothing at the path (ENOENT, a dangling link included) is no error: found() is then false.
  // Throws posix::errno_exc_t with `open_failure` (its "%1" the path) when the path cannot be opened.
  regular_file_text_t(const std::string& path, const std::string& open_failure);
  ~regular_file_text_t();
  regular_file_text_t(const regular_file_text_t&) = delete;
  regular_file_text_t& operator=(const regular_file_text_t&) = delete;

  bool found() const;

  // The whole text, held once: the string is sized from the file's size before the first read. Only
  // for a found file. Throws "File [<path>] is not a regular file.", "File [<path>] is larger than
  // <max_size> bytes." and, when a read fails, posix::errno_exc_t "Cannot read file [<path>].".
  std::string read(uint64_t max_size) const;

 private:
  std::string m_path;
  int m_fd;
};

// Both steps: false, `text` untouched, when nothing is at the path; otherwise the text, or the
// exceptions of either step.
bool fs_read_regular_file(const std::string& path, uint64_t max_size, std::string& text,
                          const std::string& open_failure = "Cannot open file [%1].");

}  // namespace util
