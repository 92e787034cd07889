#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

// Replaces the file's content with `content`, byte for byte (creating the file when it is missing).
inline void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The same, then gives the file `mode`.
inline void write_file(const std::string& path, const std::string& content, mode_t mode) {
  write_file(path, content);
  ::chmod(path.c_str(), mode);
}
