#pragma once

#include <boost/filesystem.hpp>

#include <string>

// A fresh directory under the system's temporary directory, removed with everything in it at the end
// of the scope.
class scoped_temp_dir_t {
 public:
  scoped_temp_dir_t()
      : path_(boost::filesystem::temp_directory_path() /
              boost::filesystem::unique_path("oskel-test-%%%%-%%%%-%%%%")) {
    boost::filesystem::create_directories(path_);
  }
  ~scoped_temp_dir_t() {
    boost::system::error_code ignored;
    boost::filesystem::remove_all(path_, ignored);
  }
  scoped_temp_dir_t(const scoped_temp_dir_t&) = delete;
  scoped_temp_dir_t& operator=(const scoped_temp_dir_t&) = delete;

  std::string path() const { return path_.string(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  boost::filesystem::path path_;
};
