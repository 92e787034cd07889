#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "support/svr4_package.h"

namespace installer_test {

// Puts a script of the test's own in place of one of the system root's tools, and the tool back at
// the end of the scope; a tool the root lacks (such as which, otherwise found further along PATH) is
// there only for the scope. Tests using it hold the CTest resource lock of the system root's tools.
class fake_tool_t {
 public:
  fake_tool_t(const std::string& path, const std::string& script)
      : m_path(path), m_aside(std::filesystem::exists(path) ? path + ".aside" : std::string()) {
    if (!m_aside.empty()) std::filesystem::rename(m_path, m_aside);
    svr4_package::WriteFile(m_path, script);
    std::filesystem::permissions(m_path, std::filesystem::perms(0755));
  }
  ~fake_tool_t() {
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
    if (!m_aside.empty()) std::filesystem::rename(m_aside, m_path, ignored);
  }
  fake_tool_t(const fake_tool_t&) = delete;
  fake_tool_t& operator=(const fake_tool_t&) = delete;

 private:
  std::string m_path;
  // Empty when the root had no such tool.
  std::string m_aside;
};

}  // namespace installer_test
