#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

#include "io/file_factory.h"
#include "posix/posix_file.h"

namespace io {
namespace file {

// The factory over the host's own file system.
class hosted_file_factory_t : public file_factory_t {
 public:
  hosted_file_factory_t();
  ~hosted_file_factory_t() override;

  // Read-only devices open an existing file and accept only EOpenExisting. A writable device opens an
  // existing file as it is (ECreateNew refuses it, ECreateAlways removes it first); a new file is
  // given the template's size after the free-space check of its directory.
  boost::shared_ptr<file_io_dev_t> create(
      const std::string& path, bool read_only, EFileCreateMode mode,
      const boost::shared_ptr<file_template_params_t>& template_params) override;
  bool has_directory(const std::string& path) override;
  void split_path(const std::string& path, std::string& directory, std::string& name) override;
  std::string combine_path(const std::string& directory, const std::string& name) override;
};

// A host file as a device; reads, writes and seeks move the POSIX file's own position.
class hosted_file_dev_t : public file_io_dev_t {
 public:
  hosted_file_dev_t(const std::string& path, const posix::posix_file_ptr_t& file);
  ~hosted_file_dev_t() override;

  size_t read(void* buffer, size_t size) override;
  int64_t seek(int64_t offset, int method) override;
  void flush() override;
  uint64_t size() override;
  // Nothing to check when the file already has `new_size` bytes; otherwise the growth must fit on the
  // file system of the file's directory.
  void check_free_space(uint64_t new_size) override;
  // Writes everything or throws.
  size_t write(const void* data, size_t size) override;

 private:
  std::string m_path;
  posix::posix_file_ptr_t m_file;
};

}  // namespace file
}  // namespace io
