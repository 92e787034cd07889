#pragma once

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "conffile/conf_file.h"
#include "support/run_in_child.h"

namespace installer_test {

// Puts a folder in front of PATH for the object's lifetime, so that programs looked up by name (which,
// modinfo) are the test's own fakes.
class path_prefix_t {
 public:
  explicit path_prefix_t(const std::string& folder) {
    const char* old = std::getenv("PATH");
    m_hadPath = old != nullptr;
    if (m_hadPath) m_oldPath = old;
    setenv("PATH", (folder + ":" + m_oldPath).c_str(), 1);
  }
  ~path_prefix_t() {
    if (m_hadPath) {
      setenv("PATH", m_oldPath.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  path_prefix_t(const path_prefix_t&) = delete;
  path_prefix_t& operator=(const path_prefix_t&) = delete;

 private:
  bool m_hadPath = false;
  std::string m_oldPath;
};

// Gives a key of the process's configuration object a value of the test's own, in memory only, and
// puts the default back at the end.
class conf_param_t {
 public:
  conf_param_t(const std::string& group, const std::string& name, const std::string& value)
      : m_group(group), m_name(name) {
    wdrcommonlib::conffile::GetConfFile(false)->SetParamValue(m_group, m_name, value);
  }
  ~conf_param_t() { wdrcommonlib::conffile::GetConfFile(false)->ResetParamValue(m_group, m_name); }
  conf_param_t(const conf_param_t&) = delete;
  conf_param_t& operator=(const conf_param_t&) = delete;

 private:
  std::string m_group;
  std::string m_name;
};

// Writes an executable shell script.
inline void write_script(const std::string& path, const std::string& body) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
}

// What a run_in_child check answers when the host name cannot be changed here.
inline const char* no_uts_namespace() { return "no UTS namespace"; }

// Runs `check` in a forked child that has a UTS namespace of its own with the given host name. The
// child answers no_uts_namespace() when it may not make one (not root).
inline std::string with_host_name(const std::string& name, const std::function<std::string()>& check) {
  return test_child::run_in_child([&]() -> std::string {
    if (unshare(CLONE_NEWUTS) != 0 || sethostname(name.data(), name.size()) != 0) return no_uts_namespace();
    return check();
  });
}

}  // namespace installer_test
