#pragma once

#include <cstddef>

// The device interfaces every byte mover of the library implements: memory and buffered devices,
// process streams, hosted files and the child-process pipe device.
//
// Contract: read copies at most `size` bytes and returns the count, 0 when nothing more is available;
// write returns the count accepted. Failures are thrown, never returned.
namespace io {

class IReadOnlyDev {
 public:
  virtual ~IReadOnlyDev() = default;
  virtual size_t read(void* buffer, size_t size) = 0;
};

class IWriteOnlyDev {
 public:
  virtual ~IWriteOnlyDev() = default;
  virtual size_t write(const void* data, size_t size) = 0;
};

class io_dev_t : public IReadOnlyDev, public IWriteOnlyDev {};

// A closeable device carries this as a further base; holders of an io_dev_t reach close() through
// a cross cast.
class closeable_dev_t {
 public:
  virtual void close() = 0;
  virtual ~closeable_dev_t() = default;
};

// Lets a device tell a write cache placed in front of it how large the cache should be.
class cache_aware_dev_t {
 public:
  virtual ~cache_aware_dev_t() = default;
  virtual size_t get_cache_size(size_t requested) = 0;
};

}  // namespace io
