#pragma once

#include <boost/filesystem.hpp>

#include <string>

// A fresh directory under the system's temporary directory, removed with everything in it at the end
// of the scope.
class scoped_temp_dir_t {
 public:
  scoped_temp_dir_t()
      : m_path(boost::filesystem::temp_directory_path() /
               boost::filesystem::unique_path("oskel-test-%%%%-%%%%-%%%%")) {
    boost::filesystem::create_directories(m_path);
  }
  ~scoped_temp_dir_t() {
    boost::system::error_code ignored;
    boost::filesystem::remove_all(m_path, ignored);
  }
  scoped_temp_dir_t(const scoped_temp_dir_t&) = delete;
  scoped_temp_dir_t& operator=(const scoped_temp_dir_t&) = delete;

  std::string path() const { return m_path.string(); }
  std::string file(const std::string& name) const { return (m_path / name).string(); }

 private:
  boost::filesystem::path m_path;
};
