#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_array.h"

namespace cnt {

// Receives the attached buffers a writer sends beside its output: each buffer's uint32 size, then its
// bytes, one call each.
class IBufSink {
 public:
  virtual void Write(const void* data, uint32_t size) = 0;
  virtual ~IBufSink() = default;
};

// Appends values to a growing byte array in host byte order: the byte layout of serialised
// exceptions. The array grows in steps of 1 MiB, so it is usually larger than what was written;
// GetBuffer cuts a copy to the written length. Besides its output a writer carries a list of
// attached buffers that travel separately (WriteAttachedBuffers).
class CBufWriter {
 public:
  CBufWriter();
  // An output array of `size` zero bytes, room for BeginLengthPrefix without growth.
  explicit CBufWriter(size_t size);

  void Write(const void* data, size_t size);
  // One byte, the low byte of the value.
  void WriteBool(bool value) {
    const char byte = value ? 1 : 0;
    WriteFixed(&byte, sizeof byte);
  }
  void WriteInt32(int32_t value) { WriteFixed(&value, sizeof value); }
  void WriteInt64(int64_t value) { WriteFixed(&value, sizeof value); }
  void WriteUInt64(uint64_t value) { WriteFixed(&value, sizeof value); }
  // The length as uint32, then the bytes, with no terminator. A length that does not fit 32 bits
  // is refused (exc::CRuntimeExcWithStack) before anything is written: it could not be read back.
  void WriteString(const std::string& text) { WriteBinary(text.size(), text.data()); }
  // Inline while the output has room for the length and the bytes: one check and one copy of them.
  void WriteBinary(size_t length, const void* data) {
    if (length <= UINT32_MAX) {
      const uint32_t field = static_cast<uint32_t>(length);
      const uint64_t end = m_position + sizeof field + length;
      if (end <= m_output->size()) {
        char* at = m_output->data() + m_position;
        std::memcpy(at, &field, sizeof field);
        if (length != 0) std::memcpy(at + sizeof field, data, length);
        m_position = end;
        return;
      }
    }
    WriteField(length, data);
  }

  // A new array holding a copy of exactly the bytes written so far.
  boost::shared_ptr<array_t<char>> GetBuffer() const;
  uint64_t GetPosition() const { return m_position; }
  // The output array itself, not a copy; its size is at least the position.
  array_t<char>* GetArray() const { return m_output.get(); }
  boost::shared_ptr<array_t<char>> GetSharedArray() const { return m_output; }

  // Appends the bytes the other writer wrote, as raw bytes.
  void Append(const CBufWriter& other);
  // Position 0 and an empty output array; attached buffers and the length place stay.
  void Clear();
  // Drops the attached buffers and rewinds; the output array keeps its size and bytes.
  void Reset();
  // Same position, its own copy of the whole output array, the attached buffers shared, no length
  // place.
  boost::shared_ptr<CBufWriter> Clone() const;
  // Moves the written bytes into a strictly larger array, which becomes the output (shared with the
  // caller). False, and nothing changed, when either array is empty or `larger` is not larger.
  bool ReplaceBuffer(const boost::shared_ptr<array_t<char>>& larger);

  // Reserves a uint32 length at the position, growing the output so that it fits, and returns where
  // the content goes (just behind the length). Nothing is written and the position stays; the
  // pointer is valid until the output grows again.
  char* BeginLengthPrefix();
  // Stores n in the reserved place and advances the position by n + 4. Without a reserved place it
  // does nothing. Content that would lie beyond the output array is refused.
  void EndLengthPrefix(uint32_t n);

  void AttachBuffer(const boost::shared_ptr<array_t<char>>& buffer);
  const std::vector<boost::shared_ptr<array_t<char>>>& GetAttachedBuffers() const { return m_attached; }
  // For each attached buffer in order: its uint32 size, then its bytes when it has any.
  void WriteAttachedBuffers(IBufSink& sink) const;

 private:
  static constexpr uint64_t kNoLengthPlace = UINT64_MAX;

  // The fixed-size writes, inline while the output has room; Write grows it.
  void WriteFixed(const void* data, size_t size) {
    if (m_position + size <= m_output->size()) {
      std::memcpy(m_output->data() + m_position, data, size);
      m_position += size;
    } else {
      Write(data, size);
    }
  }

  // WriteBinary where the output grows first, or the length is refused.
  void WriteField(size_t length, const void* data);
  void Grow(uint64_t needed);

  uint64_t m_position = 0;
  boost::shared_ptr<array_t<char>> m_output;
  // Offset of the reserved length: an offset survives the output's reallocation, a pointer would not.
  uint64_t m_length_place = kNoLengthPlace;
  std::vector<boost::shared_ptr<array_t<char>>> m_attached;
};

}  // namespace cnt
