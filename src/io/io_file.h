#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

// An open file; posix::posix_file_t is the implementation. The position belongs to the
// implementation, and a freshly opened file stands at offset 0. Besides its own operations the
// interface moves a whole file in one call.
class IIoFile {
 public:
  virtual ~IIoFile() = default;
  // UTF-8.
  virtual const std::string& GetPath() const = 0;
  virtual uint64_t GetSize() const = 0;
  // Writes all bytes at the current position or throws.
  virtual void Write(size_t size, const void* data) = 0;
  // At most `size` bytes from the current position; 0 at the end of the file.
  virtual size_t Read(void* buffer, size_t size) = 0;

  // Writes the text from the current position in chunks of at most 1024 bytes; chunks written before
  // a failure stay written.
  void WriteAllFile(const std::string& data);
  // Reads the file into `buffer`, which must hold at least the file's size; returns the bytes read.
  // With `zero_tail` the rest of the buffer is zeroed.
  size_t ReadAllFile(char* buffer, size_t size, bool zero_tail);
  // The text takes the size the file had before reading; bytes that could no longer be read (the file
  // shrank meanwhile) stay zero characters.
  void ReadAllFile(std::string& text);
};

typedef boost::shared_ptr<IIoFile> io_file_ptr_t;
