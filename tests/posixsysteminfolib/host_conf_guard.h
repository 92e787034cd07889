#pragma once

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "text/system_root.h"

namespace posixsysteminfolib_test {

// Gives the stand-in host facts of the build's system root (uname, zonename, ...) a content of the
// test's own for its lifetime, then puts back what was there. Tests using it hold the CTest resource
// lock "oskel_sysroot_hostconf", which every test that reads these facts must share.
class host_conf_guard_t {
 public:
  host_conf_guard_t() : path_(util::system_path("/etc/standins/host.conf")) {
    dirExisted_ = boost::filesystem::exists(boost::filesystem::path(path_).parent_path());
    existed_ = boost::filesystem::exists(path_);
    if (existed_) {
      std::ifstream in(path_, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      original_ = text.str();
    }
  }
  ~host_conf_guard_t() {
    if (existed_) {
      Write(original_);
    } else {
      boost::system::error_code ignored;
      boost::filesystem::remove(path_, ignored);
      if (!dirExisted_) boost::filesystem::remove(boost::filesystem::path(path_).parent_path(), ignored);
    }
  }
  host_conf_guard_t(const host_conf_guard_t&) = delete;
  host_conf_guard_t& operator=(const host_conf_guard_t&) = delete;

  // Lines of "key=value"; a value in double quotes keeps its blanks.
  void Write(const std::string& content) const {
    boost::filesystem::create_directories(boost::filesystem::path(path_).parent_path());
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << content;
  }

 private:
  std::string path_;
  bool dirExisted_ = false;
  bool existed_ = false;
  std::string original_;
};

}  // namespace posixsysteminfolib_test
