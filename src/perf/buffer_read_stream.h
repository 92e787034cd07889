#pragma once

#include <cstdint>
#include <string>

#include "text/filetime.h"

namespace perf {

// A bounds-checked cursor over a record's payload bytes (not owned). Multi-byte values are taken in
// host byte order from any offset. A read that finds too few bytes throws exc::runtime_exc_t naming
// the buffer size (and the position when some bytes were left) and leaves the position unchanged.
class CBufferReadStream {
 public:
  // `data` may be null when `size` is 0.
  CBufferReadStream(const char* data, uint64_t size);

  bool IsEnd() const;
  uint8_t ReadByte();
  int32_t ReadInt32();
  uint64_t ReadInt64();
  util::filetime_t ReadFileTime();
  // The bytes up to the next 0 byte, which is consumed too; without one, the rest of the buffer.
  std::string ReadString();

 private:
  // Checks that `count` bytes are left, then copies them to `out` and moves on.
  void Take(void* out, uint64_t count, const char* what);

  const char* m_data;
  uint64_t m_position;
  uint64_t m_size;
};

}  // namespace perf
