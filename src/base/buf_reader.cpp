/*
 * Reads fixed-size and length-prefixed values back out of a shared byte array at a moving offset,
 * and receives attached buffers from a source into a list that is handed out in order. Each
 * bounded read goes through TakeBytes, or through the inline PeekField and ReadFixed fast paths,
 * which fall back to out-of-line checked paths that raise the exact failure. The blob and text
 * maximum comes from a hook and is read once per reader, at construction. Each public read
 * rethrows its failures with its own trace entry.
 */
#include "base/buf_reader.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/hook.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace cnt {

namespace {

// Passed to IBufSource::Read as they are: the first for each attached buffer's length field, the
// second for each piece of its content.
constexpr uint32_t kLengthTimeout = 180;
constexpr uint32_t kContentTimeout = 1800;
// The first allocation for an attached buffer; it then doubles as its content arrives.
constexpr uint32_t kAttachedBufferStep = 1 << 16;

util::hook_t<uint32_t()> g_max_data_size_source;

[[noreturn]] void throw_invalid_binary_length(uint64_t length) {
  throw exc::runtime_exc_t("Invalid length of the binary data '%1'.", length);
}

}  // namespace

void CBufReader::SetMaxDataSizeSource(uint32_t (*source)()) { g_max_data_size_source.set(source); }

uint32_t CBufReader::CurrentMaxDataSize() {
  const auto source = g_max_data_size_source.get();
  // While nobody has filled the hook, readers take the option's default.
  return source != nullptr ? source() : kDefaultMaxDataSize;
}

// The other constructors delegate here, so each reader fixes its maximum once. A later
// SetMaxDataSizeSource changes only readers made after it.
CBufReader::CBufReader() : m_max_data_size(CurrentMaxDataSize()) {}

CBufReader::CBufReader(boost::shared_ptr<array_t<char>> input) : CBufReader() { m_input = std::move(input); }

CBufReader::CBufReader(boost::shared_ptr<IBufAllocator> allocator) : CBufReader() {
  m_allocator = std::move(allocator);
}

// Reading restarts at the new input's first byte. The attached buffers, and how many of them were
// handed out, stay as they were.
void CBufReader::SetBuffer(boost::shared_ptr<array_t<char>> input) {
  m_input = std::move(input);
  m_offset = 0;
}

const char CBufReader::kBoolTrace[] = "Failed to extract boolean value from buffer.";
const char CBufReader::kIntegerTrace[] = "Failed to extract integer value from buffer.";
const char CBufReader::kUnsignedTrace[] = "Failed to extract unsigned integer value from buffer.";

const char* CBufReader::TakeBytes(size_t n) {
  // The offset stays where the failed read began.
  if (!HasBytes(n)) RaiseOutOfBuffer(n);
  const char* bytes = m_input->data() + m_offset;
  m_offset += n;
  return bytes;
}

void CBufReader::RaiseOutOfBuffer(size_t n) const {
  // A reader without input reports that instead of sizes.
  if (!m_input) throw exc::runtime_exc_t("CBufReader buffer not initialized.");
  throw exc::runtime_exc_t("Out of the buffer, buffer size '%1', struct size '%2', buffer pointer '%3'.",
                           static_cast<uint64_t>(m_input->size()), static_cast<uint64_t>(n), m_offset);
}

void CBufReader::RaiseFixedReadFailure(size_t n, const char* trace) const {
  try {
    RaiseOutOfBuffer(n);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace(trace, e);
  }
}

uint32_t CBufReader::ReadLength() {
  uint32_t length;
  // Copied rather than cast, since the offset need not be aligned for uint32_t. The bytes are
  // taken in host order, as CBufWriter writes them.
  std::memcpy(&length, TakeBytes(sizeof length), sizeof length);
  return length;
}

uint32_t CBufReader::ReadBinaryLength() {
  const uint32_t length = ReadLength();
  // The offset is already past the length field here, so a refused length leaves it there.
  if (length > m_max_data_size) throw_invalid_binary_length(length);
  return length;
}

const char* CBufReader::TakeBinaryField(uint32_t& length) {
  const char* bytes = nullptr;
  // In the fast path the whole field is present and within the maximum, so one step moves past
  // both the length and the bytes. Otherwise the checked path raises the precise failure: with 10
  // bytes left and a length of 20, ReadBinaryLength accepts 20 and TakeBytes refuses it, leaving
  // the offset just past the length.
  if (PeekField(bytes, length)) {
    m_offset += sizeof length + length;
    return bytes;
  }
  length = ReadBinaryLength();
  return TakeBytes(length);
}

void CBufReader::ReadBinary(array_t<char>& out) {
  try {
    uint32_t length = 0;
    // The bytes are checked before `out` changes: a forged length allocates nothing, and a failed
    // read leaves `out` as it was.
    const char* bytes = TakeBinaryField(length);
    out.assign(bytes, bytes + length);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to extract binary content from buffer.", e);
  }
}

uint32_t CBufReader::ReadBinary(void* destination, size_t capacity) {
  try {
    const char* bytes = nullptr;
    uint32_t length = 0;
    // A length that fits the input but not the capacity also takes the checked path and is refused
    // there. For example, length 300 with capacity 256 throws "Invalid length ... '300'" and
    // leaves the offset past the length field.
    if (PeekField(bytes, length) && length <= capacity) {
      m_offset += sizeof length + length;
    } else {
      // The length is refused for the maximum, then for the capacity, before the bytes are looked at.
      length = ReadBinaryLength();
      if (length > capacity) throw_invalid_binary_length(length);
      bytes = TakeBytes(length);
    }
    // A zero length copies nothing.
    if (length != 0) std::memcpy(destination, bytes, length);
    return length;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to extract binary content from buffer.", e);
  }
}

void CBufReader::ReadBinaryInPlace(const void*& data, size_t& length) {
  try {
    uint32_t field = 0;
    // `data` points into m_input; nothing is copied.
    data = TakeBinaryField(field);
    length = field;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to extract binary content from buffer.", e);
  }
}

std::string CBufReader::ReadStringChecked() {
  try {
    const uint32_t length = ReadLength();
    if (length > m_max_data_size) throw exc::runtime_exc_t("Invalid length of the string '%1'.", length);
    // The bounds check comes before the text is built, so a forged length allocates nothing.
    const char* bytes = TakeBytes(length);
    // The text stops at its first NUL, but the offset has already moved past every byte of the
    // field. For example, "ab\0cd" with length 5 gives "ab" and advances the offset by 9.
    return std::string(bytes, TextLength(bytes, length));
  } catch (const std::exception& e) {
    RaiseTextFailure(e);
  }
}

void CBufReader::RaiseTextFailure(const std::exception& e) {
  exc::rethrow_with_trace("Failed to extract multi-byte string from buffer .", e);
}

boost::shared_ptr<array_t<char>> CBufReader::AllocateBuffer(uint32_t size) {
  // The allocator may return an array of a different size; ReadAttachedBuffers only requires at
  // least the size asked for.
  if (m_allocator) return m_allocator->Allocate(size);
  return boost::make_shared<array_t<char>>(size);
}

void CBufReader::ReadAttachedBuffers(IBufSource& source, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    // The length arrives in host order. A failing source throws through, and the buffers already
    // received stay in m_attached.
    source.Read(&length, sizeof length, kLengthTimeout);
    // The length comes from the peer: checked before it decides an allocation, and even then the
    // buffer is made for the first step only and grows as the content arrives, so a peer that claims
    // much and sends little costs little.
    if (length > m_max_data_size) throw_invalid_binary_length(length);
    const uint32_t first = std::min(length, kAttachedBufferStep);
    boost::shared_ptr<array_t<char>> buffer = AllocateBuffer(first);
    if (!buffer || buffer->size() < first) {
      throw exc::runtime_exc_t("Failed to allocate an attached buffer of '%1' bytes.", length);
    }
    uint32_t received = 0;
    // For a length of 200000: the first 65536 bytes are read, the buffer is resized to 131072 and
    // another 65536 bytes are read, then it is resized to min(200000, 262144) = 200000 and the
    // last 68928 bytes are read.
    while (received < length) {
      if (buffer->size() == received) {
        // The buffer is resized only when full. That happens only once received is at least 64
        // KiB, because a length below the step fits in the first buffer, so doubling always grows
        // it.
        buffer->resize(std::min<uint64_t>(length, 2 * static_cast<uint64_t>(received)));
      }
      const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(length, buffer->size()) - received);
      source.Read(buffer->data() + received, piece, kContentTimeout);
      received += piece;
    }
    // Received buffers accumulate across calls.
    m_attached.push_back(buffer);
  }
}

boost::shared_ptr<array_t<char>> CBufReader::ReadBufferPtr() {
  // Each buffer is handed out once, by index, in the order received. The list keeps them all, so
  // GetAttachedBuffersCount does not drop.
  if (m_next_attached >= m_attached.size()) throw exc::runtime_exc_t("ReadBufferPtr: index out of range");
  return m_attached[m_next_attached++];
}

}  // namespace cnt
