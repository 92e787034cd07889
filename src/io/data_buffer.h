#pragma once

#include <cstddef>

// The growable data buffer that memory devices and the child-process device helpers fill.
namespace buffers {

class IConstDataBuffer {
 public:
  virtual ~IConstDataBuffer() = default;
  virtual const void* data() const = 0;
  virtual size_t size() const = 0;
};

class IDataBuffer : public IConstDataBuffer {
 public:
  using IConstDataBuffer::data;
  virtual void* data() = 0;
  virtual void resize(size_t size) = 0;
};

}  // namespace buffers
