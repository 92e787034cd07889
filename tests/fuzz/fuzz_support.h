#pragma once

// What every fuzz target shares: a failed check that stops the run where libFuzzer keeps the input,
// and a cursor that cuts one fuzz input into the several arguments a reader takes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Prints "fuzz check failed: <what>" and the detail, then aborts: libFuzzer saves the input as a
// crash and the replay test fails.
[[noreturn]] void Fail(const std::string& what, const std::string& detail = "");

inline void Check(bool condition, const std::string& what, const std::string& detail = "") {
  if (!condition) Fail(what, detail);
}

// Takes pieces from the front of the input. A piece asked for beyond the end is empty (or 0), so
// every input, however short, is a valid call.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  uint8_t TakeByte() { return m_offset < m_size ? m_data[m_offset++] : 0; }
  uint32_t TakeUInt32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | TakeByte();
    return value;
  }
  bool TakeBool() { return (TakeByte() & 1) != 0; }
  // A piece of at most `limit` bytes whose length is the next byte.
  std::string TakeString(size_t limit = 255) {
    size_t length = TakeByte();
    if (length > limit) length = limit;
    return TakeBytes(length);
  }
  std::string TakeBytes(size_t count) {
    if (count > m_size - m_offset) count = m_size - m_offset;
    std::string bytes(reinterpret_cast<const char*>(m_data + m_offset), count);
    m_offset += count;
    return bytes;
  }
  std::string TakeRest() { return TakeBytes(m_size - m_offset); }
  size_t Left() const { return m_size - m_offset; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_offset = 0;
};

}  // namespace fuzz
