#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// One record of the performance log file: a 20-byte header followed by the payload of encoded
// arguments. The file has no header of its own; records lie end to end, every integer in host byte
// order, nothing padded or aligned, so a log is read on a machine of its writer's byte order.
namespace perf {

constexpr size_t kPerfRecordHeaderSize = 20;

struct SPerfRecordHeader {
  // CLOCK_MONOTONIC seconds × 1000000000 + nanoseconds when the record entered the writer's buffer.
  uint64_t time = 0;
  int32_t id = 0;
  // Bytes of payload behind the header.
  uint32_t length = 0;
  // The writing thread's POSIX thread id, low 32 bits.
  uint32_t thread = 0;
};

// Offsets 0, 8, 12 and 16.
inline void EncodeRecordHeader(const SPerfRecordHeader& header, char* out) {
  std::memcpy(out, &header.time, 8);
  std::memcpy(out + 8, &header.id, 4);
  std::memcpy(out + 12, &header.length, 4);
  std::memcpy(out + 16, &header.thread, 4);
}

inline SPerfRecordHeader DecodeRecordHeader(const char* in) {
  SPerfRecordHeader header;
  std::memcpy(&header.time, in, 8);
  std::memcpy(&header.id, in + 8, 4);
  std::memcpy(&header.length, in + 12, 4);
  std::memcpy(&header.thread, in + 16, 4);
  return header;
}

}  // namespace perf
