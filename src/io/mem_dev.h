#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/byte_array.h"
#include "base/sec_allocator.h"
#include "io/data_buffer.h"
#include "io/io_dev.h"
#include "io/pooled_buf.h"

namespace io {

// A device over bytes in memory with a current offset that reads and writes advance. Writing past
// the end grows the buffer; seeking and skipping refuse to pass the end.
class seekable_mem_dev_t : public io_dev_t {
 public:
  ~seekable_mem_dev_t() override = default;
  virtual uint64_t size() const = 0;
  virtual uint64_t tell() const = 0;
  // Absolute; allowed up to and including the size.
  virtual void seek(uint64_t offset) = 0;
  virtual uint64_t remaining() const = 0;
  // The pooled buffer itself for a pooled device; empty otherwise.
  virtual boost::shared_ptr<buffers::IDataBuffer> get_data_buffer() const = 0;
};

namespace detail {
[[noreturn]] void throw_seek_out_of_buffer(uint64_t size, uint64_t offset, uint64_t requested);
[[noreturn]] void throw_skip_out_of_buffer(uint64_t size, uint64_t offset, uint64_t requested);
}  // namespace detail

// T is cnt::array_t<char>, the wiping cnt::array_t<char, crypto::sec_allocator_t<char>> for secret
// material, or block::CPooledBuf. The buffer may be shared with other holders, each device keeping
// its own offset.
template <class T>
class mem_dev_tt : public seekable_mem_dev_t {
 public:
  mem_dev_tt() : m_buffer(boost::make_shared<T>()) {}
  explicit mem_dev_tt(const boost::shared_ptr<T>& buffer) : m_buffer(buffer) {}
  ~mem_dev_tt() override = default;

  size_t read(void* buffer, size_t n) override {
    const size_t k = static_cast<size_t>(std::min<uint64_t>(n, remaining()));
    if (k != 0) std::memcpy(buffer, start() + m_offset, k);
    m_offset += k;
    return k;
  }

  uint64_t size() const override { return m_buffer->size(); }
  uint64_t tell() const override { return m_offset; }

  void seek(uint64_t offset) override {
    if (offset > size()) detail::throw_seek_out_of_buffer(size(), m_offset, offset);
    m_offset = offset;
  }

  uint64_t remaining() const override { return m_offset < size() ? size() - m_offset : 0; }

  boost::shared_ptr<buffers::IDataBuffer> get_data_buffer() const override {
    if constexpr (std::is_base_of<buffers::IDataBuffer, T>::value) {
      return m_buffer;
    } else {
      return boost::shared_ptr<buffers::IDataBuffer>();
    }
  }

  // Overwrites from the offset, growing the buffer with zero bytes first when the write passes its
  // end; a write never shrinks it.
  size_t write(const void* data, size_t n) override {
    if (n == 0) return 0;
    const uint64_t end = m_offset + n;
    if (end > size()) m_buffer->resize(static_cast<size_t>(end));
    std::memcpy(start() + m_offset, data, n);
    m_offset = end;
    return n;
  }

  void skip(uint64_t n) {
    if (n > remaining()) detail::throw_skip_out_of_buffer(size(), m_offset, n);
    m_offset += n;
  }

  boost::shared_ptr<T> get_buffer() const { return m_buffer; }

  char* current() { return start() + m_offset; }

 private:
  // Null for an empty buffer.
  char* start() const { return static_cast<char*>(static_cast<void*>(m_buffer->data())); }

  boost::shared_ptr<T> m_buffer;
  uint64_t m_offset = 0;
};

}  // namespace io
