#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace installer_test {

// Keeps the bytes and mode of one file of the build's system root (the configuration, the service
// list, ...) and puts them back at the end of the scope; a file that did not exist is removed again.
// Tests using it hold the CTest resource lock of the system root's shared state.
class sysroot_file_guard_t {
 public:
  explicit sysroot_file_guard_t(std::string path) : m_path(std::move(path)) {
    struct stat info {};
    m_existed = stat(m_path.c_str(), &info) == 0;
    if (m_existed) {
      m_mode = info.st_mode & 07777;
      std::ifstream in(m_path, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      m_content = text.str();
    }
  }
  ~sysroot_file_guard_t() {
    if (!m_existed) {
      std::remove(m_path.c_str());
      return;
    }
    std::ofstream(m_path, std::ios::binary | std::ios::trunc) << m_content;
    chmod(m_path.c_str(), m_mode);
  }
  sysroot_file_guard_t(const sysroot_file_guard_t&) = delete;
  sysroot_file_guard_t& operator=(const sysroot_file_guard_t&) = delete;

  const std::string& original() const { return m_content; }
  void Write(const std::string& content) const {
    std::ofstream(m_path, std::ios::binary | std::ios::trunc) << content;
  }

 private:
  std::string m_path;
  bool m_existed = false;
  mode_t m_mode = 0600;
  std::string m_content;
};

}  // namespace installer_test
