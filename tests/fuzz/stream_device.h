#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "io/io_dev.h"

namespace fuzz {

// Hands out its bytes as a socket or pipe would, and then the end of input: unlike a memory device it
// does not tell how many bytes are left, so readers cannot check a claimed length against them.
class stream_device_t : public io::io_dev_t {
 public:
  explicit stream_device_t(const std::string& bytes) : m_bytes(bytes) {}
  size_t read(void* buffer, size_t size) override {
    const size_t count = std::min(size, m_bytes.size() - m_offset);
    if (count != 0) std::memcpy(buffer, m_bytes.data() + m_offset, count);
    m_offset += count;
    return count;
  }
  size_t write(const void*, size_t) override { return 0; }

 private:
  std::string m_bytes;
  size_t m_offset = 0;
};

}  // namespace fuzz
