/*
 * Reads typed values one after another from a byte buffer it does not own, advancing a single
 * position that all readers share. Fixed-size reads go through Take, which checks bounds before
 * copying. Strings are scanned for a terminating zero instead.
 */
#include "perf/buffer_read_stream.h"

#include <cstring>

#include "exc/runtime_exc.h"
#include "text/number_text.h"

namespace perf {

CBufferReadStream::CBufferReadStream(const char* data, uint64_t size)
    : m_data(data), m_position(0), m_size(size) {}

bool CBufferReadStream::IsEnd() const { return m_position >= m_size; }

void CBufferReadStream::Take(void* out, uint64_t count, const char* what) {
  if (IsEnd()) {
    throw exc::runtime_exc_t("Failed to read %1 from buffer : end of buffer read stream, buffer size '%2'.",
                             what, util::to_string(m_size));
  }
  // Cannot underflow, because the check above ensures position < size. Example: size 10, position
  // 8 and count 4 leave 2 bytes, so this throws naming position 8.
  if (m_size - m_position < count) {
    throw exc::runtime_exc_t(
        "Failed to read %1 from buffer : end of buffer read stream, buffer size '%2', stream pointer '%3'.",
        what, util::to_string(m_size), util::to_string(m_position));
  }
  // memcpy rather than a pointer cast, so values at unaligned offsets are read correctly.
  std::memcpy(out, m_data + m_position, static_cast<size_t>(count));
  m_position += count;
}

uint8_t CBufferReadStream::ReadByte() {
  uint8_t value = 0;
  Take(&value, sizeof(value), "byte");
  return value;
}

int32_t CBufferReadStream::ReadInt32() {
  int32_t value = 0;
  Take(&value, sizeof(value), "int");
  return value;
}

uint64_t CBufferReadStream::ReadInt64() {
  uint64_t value = 0;
  Take(&value, sizeof(value), "fsize");
  return value;
}

util::filetime_t CBufferReadStream::ReadFileTime() {
  uint64_t ticks = 0;
  Take(&ticks, sizeof(ticks), "filetime");
  return util::filetime_t(ticks);
}

std::string CBufferReadStream::ReadString() {
  if (IsEnd()) {
    throw exc::runtime_exc_t("Failed to read int from buffer : end of buffer read stream, buffer size '%1'.",
                             util::to_string(m_size));
  }
  const char* start = m_data + m_position;
  const uint64_t left = m_size - m_position;
  // The search is bounded by the remaining bytes, so it stops at the buffer's end.
  const void* zero = std::memchr(start, 0, static_cast<size_t>(left));
  if (zero == nullptr) {
    m_position = m_size;
    return std::string(start, static_cast<size_t>(left));
  }
  const uint64_t length = static_cast<uint64_t>(static_cast<const char*>(zero) - start);
  // The terminator is skipped too. A zero 3 bytes ahead yields a 3-byte string and moves the
  // position by 4; a zero right at the position yields an empty string and moves it by 1.
  m_position += length + 1;
  return std::string(start, static_cast<size_t>(length));
}

}  // namespace perf
