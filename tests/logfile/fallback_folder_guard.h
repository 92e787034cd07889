#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <stdexcept>
#include <string>

#include "text/system_root.h"

// The log's fallback folder is one fixed place under the build's system root, shared by every test
// process of the build (CTest runs them in parallel). A test that creates, removes or replaces the
// folder holds this guard for its whole run: it takes an exclusive lock on a file beside the folder,
// and with `clean` it removes the folder when taken and when released.
class fallback_folder_guard_t {
 public:
  explicit fallback_folder_guard_t(bool clean) : clean_(clean) {
    boost::filesystem::create_directories(util::system_path("/tmp"));
    fd_ = ::open(util::system_path("/tmp/.oskel-fallback-test.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                 0600);
    if (fd_ == -1 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock the fallback folder");
    if (clean_) boost::filesystem::remove_all(folder());
  }
  ~fallback_folder_guard_t() {
    boost::system::error_code ignored;
    if (clean_) boost::filesystem::remove_all(folder(), ignored);
    ::close(fd_);
  }
  fallback_folder_guard_t(const fallback_folder_guard_t&) = delete;
  fallback_folder_guard_t& operator=(const fallback_folder_guard_t&) = delete;

  static std::string folder() { return util::system_path("/tmp/OskelBackup"); }

 private:
  bool clean_;
  int fd_ = -1;
};
