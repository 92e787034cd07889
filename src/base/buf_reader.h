#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "base/byte_array.h"

namespace cnt {

// Delivers the attached buffers a reader receives: all `size` bytes or an exception. The time-out is
// passed through as the reader got it.
class IBufSource {
 public:
  virtual void Read(void* buffer, uint32_t size, uint32_t timeout) = 0;
  virtual ~IBufSource() = default;
};

// Makes the arrays that received attached buffers are stored in.
class IBufAllocator {
 public:
  virtual boost::shared_ptr<array_t<char>> Allocate(uint32_t size) = 0;
  virtual ~IBufAllocator() = default;
};

// Takes values written by CBufWriter back out of a byte array, refusing to read beyond it. Blob and
// text lengths above the agent option BufReaderMaxDataSize (read once, at construction) are refused.
// The agent options sit in a higher layer: their object fills the hook below when it is made, and
// a reader made before that, or in a process without it, takes the option's default.
// Every failure is an exc::runtime_exc_t naming the sizes involved, with the read operation's trace
// entry. A failed bounds check leaves the read offset unchanged; a refused length leaves it just
// past the length field.
class CBufReader {
 public:
  // The default of BufReaderMaxDataSize.
  static constexpr uint32_t kDefaultMaxDataSize = 524288000;
  // Where readers take BufReaderMaxDataSize from; filled by the agent options object.
  static void SetMaxDataSizeSource(uint32_t (*source)());
  // BufReaderMaxDataSize as a reader made now takes it, for other readers of length-prefixed data.
  static uint32_t CurrentMaxDataSize();

  CBufReader();
  explicit CBufReader(boost::shared_ptr<array_t<char>> input);
  // No input yet; received attached buffers are made by the allocator.
  explicit CBufReader(boost::shared_ptr<IBufAllocator> allocator);

  void SetBuffer(boost::shared_ptr<array_t<char>> input);

  // The bounds check of every read: the n bytes at the read offset, which then moves past them.
  const char* TakeBytes(size_t n);

  // Any non-zero byte is true.
  bool ReadBool() {
    char value;
    ReadFixed(&value, sizeof value, kBoolTrace);
    return value != 0;
  }
  int32_t ReadInt32() {
    int32_t value;
    ReadFixed(&value, sizeof value, kIntegerTrace);
    return value;
  }
  uint32_t ReadUInt32() {
    uint32_t value;
    ReadFixed(&value, sizeof value, kUnsignedTrace);
    return value;
  }
  int64_t ReadInt64() {
    int64_t value;
    ReadFixed(&value, sizeof value, kIntegerTrace);
    return value;
  }
  // A uint32 length, then the bytes. `out` becomes exactly those bytes; a failed read leaves it as it
  // was.
  void ReadBinary(array_t<char>& out);
  // Copies into the caller's buffer of `capacity` bytes; a longer length is refused before anything
  // is copied. Returns the length.
  uint32_t ReadBinary(void* destination, size_t capacity);
  // Points into the input, without a copy; valid while the input lives.
  void ReadBinaryInPlace(const void*& data, size_t& length);
  // A uint32 length, then the bytes; the text ends at its first NUL byte. A length above the maximum
  // or above the bytes left is refused before anything is allocated for it.
  std::string ReadString() {
    const char* bytes = nullptr;
    uint32_t length = 0;
    if (!PeekField(bytes, length)) return ReadStringChecked();
    m_offset += sizeof length + length;
    try {
      return std::string(bytes, TextLength(bytes, length));
    } catch (const std::exception& e) {
      RaiseTextFailure(e);
    }
  }

  boost::shared_ptr<array_t<char>> AllocateBuffer(uint32_t size);
  // `count` times: a uint32 length (time-out 180), then that many bytes (time-out 1800 for each piece)
  // into a new attached buffer. A length above the maximum is refused before anything is allocated;
  // a longer buffer is made for its first 64 KiB and doubles as its content arrives.
  void ReadAttachedBuffers(IBufSource& source, uint32_t count);
  size_t GetAttachedBuffersCount() const { return m_attached.size(); }
  // The attached buffers in the order received, one per call.
  boost::shared_ptr<array_t<char>> ReadBufferPtr();

 private:
  static const char kBoolTrace[];
  static const char kIntegerTrace[];
  static const char kUnsignedTrace[];

  bool HasBytes(size_t n) const {
    if (!m_input) return false;
    const uint64_t size = m_input->size();
    return m_offset <= size && n <= size - m_offset;
  }
  // The fixed-size reads' path, inline, with one bounds check: the offset never passes the size the
  // input had at a read, far below 2^63, so adding a few bytes to it cannot wrap. Copies the n bytes
  // at the read offset and moves past them; otherwise raises what TakeBytes would, with the read's
  // trace entry, and changes nothing.
  void ReadFixed(void* value, size_t n, const char* trace) {
    const array_t<char>* input = m_input.get();
    const uint64_t end = m_offset + n;
    if (input == nullptr || end > input->size()) RaiseFixedReadFailure(n, trace);
    std::memcpy(value, input->data() + m_offset, n);
    m_offset = end;
  }
  // The uint32 length at the read offset and the bytes behind it, when both are there and the length
  // is within the maximum; otherwise false. Moves nothing: the caller advances past the field.
  bool PeekField(const char*& bytes, uint32_t& length) const {
    const array_t<char>* input = m_input.get();
    if (input == nullptr || m_offset + sizeof length > input->size()) return false;
    const char* field = input->data() + m_offset;
    std::memcpy(&length, field, sizeof length);
    if (length > m_max_data_size || m_offset + sizeof length + length > input->size()) return false;
    bytes = field + sizeof length;
    return true;
  }
  // The length of the text in the `length` bytes at `bytes`: up to its first NUL byte. Texts of up to
  // 64 bytes, the usual ones, are scanned a word at a time in place.
  static size_t TextLength(const char* bytes, uint32_t length) {
    const size_t kWord = sizeof(uint64_t);
    if (length < kWord) {
      for (uint32_t i = 0; i < length; ++i) {
        if (bytes[i] == '\0') return i;
      }
      return length;
    }
    if (length <= 8 * kWord) {
      uint64_t word;
      size_t at = 0;
      for (; at + kWord <= length; at += kWord) {
        std::memcpy(&word, bytes + at, kWord);
        if (HasZeroByte(word)) return NulOffset(bytes, length);
      }
      // The last word overlaps the one before it.
      std::memcpy(&word, bytes + length - kWord, kWord);
      return HasZeroByte(word) ? NulOffset(bytes, length) : length;
    }
    return NulOffset(bytes, length);
  }
  static bool HasZeroByte(uint64_t word) {
    return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
  }
  static size_t NulOffset(const char* bytes, uint32_t length) {
    const void* nul = std::memchr(bytes, 0, length);
    return nul == nullptr ? length : static_cast<size_t>(static_cast<const char*>(nul) - bytes);
  }
  // Out of line: ReadString where the field is not all there or its length is refused, with the
  // exact failure.
  std::string ReadStringChecked();
  // Out of line: the failure of a text that could not be made, with ReadString's trace entry.
  [[noreturn]] static void RaiseTextFailure(const std::exception& e);
  // The uint32 length at the read offset and the bytes behind it; a length above the maximum is
  // refused first (leaving the offset past the length field), then bytes that are not there.
  const char* TakeBinaryField(uint32_t& length);
  // Out of line: what TakeBytes raises for n bytes that are not there, with the read's trace entry.
  [[noreturn]] void RaiseFixedReadFailure(size_t n, const char* trace) const;
  // The failure of the bounds check for n bytes.
  [[noreturn]] void RaiseOutOfBuffer(size_t n) const;
  uint32_t ReadLength();
  uint32_t ReadBinaryLength();

  uint64_t m_max_data_size;
  boost::shared_ptr<array_t<char>> m_input;
  uint64_t m_offset = 0;
  std::vector<boost::shared_ptr<array_t<char>>> m_attached;
  uint64_t m_next_attached = 0;
  boost::shared_ptr<IBufAllocator> m_allocator;
};

}  // namespace cnt
