#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

#include "io/io_dev.h"

// Files reached through an abstract factory, so that the same code can work on the host's file
// system or on another one.
namespace io {
namespace file {

// Stored as an int: values outside 1 to 4 travel unchanged (a writable device treats them as
// EOpenAlways).
enum EFileCreateMode : int {
  EOpenExisting = 1,  // the only mode for read-only devices
  EOpenAlways = 2,
  ECreateAlways = 3,  // an existing file is removed and created anew
  ECreateNew = 4,     // an existing file is refused
};

// The enumerator's name, or "EFileCreateMode: <value>" for any other value.
std::string to_string(EFileCreateMode mode);

// What a newly created file starts as.
class file_template_params_t {
 public:
  file_template_params_t();
  explicit file_template_params_t(uint64_t file_size);

  void set_file_size(uint64_t file_size);
  uint64_t get_file_size() const;
  // "file size: <size>".
  std::string to_string() const;

 private:
  uint64_t m_file_size;
};

class file_io_dev_t : public io_dev_t {
 public:
  ~file_io_dev_t() override = default;

  // Method 0 from the start, 1 from the current position, 2 from the end; the new position.
  virtual int64_t seek(int64_t offset, int method) = 0;
  virtual void flush() = 0;
  virtual uint64_t size() = 0;
  // Throws when the disk cannot take the file's growth to `new_size` bytes.
  virtual void check_free_space(uint64_t new_size) = 0;
};

class file_factory_t {
 public:
  virtual ~file_factory_t() = default;

  // `template_params` may be null.
  virtual boost::shared_ptr<file_io_dev_t> create(
      const std::string& path, bool read_only, EFileCreateMode mode,
      const boost::shared_ptr<file_template_params_t>& template_params) = 0;
  virtual bool has_directory(const std::string& path) = 0;
  virtual void split_path(const std::string& path, std::string& directory, std::string& name) = 0;
  virtual std::string combine_path(const std::string& directory, const std::string& name) = 0;
};

}  // namespace file
}  // namespace io
