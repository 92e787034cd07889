/*
 * Appends host-order values to a shared output array at a position that only moves forward,
 * growing the array in 1 MiB steps through Grow. Length-prefixed fields go through WriteBinary's
 * inline path or through WriteField. BeginLengthPrefix and EndLengthPrefix let a caller write
 * content in place before its length is known. Attached buffers are kept as shared pointers and
 * sent to a sink on their own.
 */
#include "base/buf_writer.h"

#include <boost/make_shared.hpp>

#include <cstring>

#include "exc/runtime_exc.h"
#include "text/checked_cast.h"

namespace cnt {

namespace {

constexpr uint64_t kGrowthStep = 1048576;

// A length above UINT32_MAX is refused by the throw of util::checked_cast, before any byte of the
// field is written.
uint32_t length_field(size_t length) { return util::checked_cast<uint32_t>(static_cast<uint64_t>(length)); }

}  // namespace

CBufWriter::CBufWriter() : m_output(boost::make_shared<array_t<char>>()) {}

CBufWriter::CBufWriter(size_t size) : m_output(boost::make_shared<array_t<char>>(size)) {}

void CBufWriter::Grow(uint64_t needed) {
  // Rounds up to whole steps and never shrinks: needed 5 gives 1048576, and needed 1048577 gives
  // 2097152.
  if (needed > m_output->size()) m_output->resize((needed + kGrowthStep - 1) / kGrowthStep * kGrowthStep);
}

void CBufWriter::Write(const void* data, size_t size) {
  // An empty write touches neither `data` nor the array.
  if (size == 0) return;
  const uint64_t needed = m_position + size;
  Grow(needed);
  std::memcpy(m_output->data() + m_position, data, size);
  m_position = needed;
}

void CBufWriter::WriteField(size_t length, const void* data) {
  const uint32_t field = length_field(length);
  Write(&field, sizeof field);
  Write(data, length);
}

boost::shared_ptr<array_t<char>> CBufWriter::GetBuffer() const {
  // Copies only up to the position, leaving out the array's spare growth.
  return boost::make_shared<array_t<char>>(m_output->begin(), m_output->begin() + m_position);
}

void CBufWriter::Append(const CBufWriter& other) {
  // Copied first: the other writer may be this one.
  const array_t<char> bytes(other.m_output->begin(), other.m_output->begin() + other.m_position);
  Write(bytes.data(), bytes.size());
}

void CBufWriter::Clear() {
  m_position = 0;
  // The next write grows the size back to a whole step, filled with zero bytes.
  m_output->resize(0);
}

void CBufWriter::Reset() {
  m_attached.clear();
  m_position = 0;
}

boost::shared_ptr<CBufWriter> CBufWriter::Clone() const {
  auto clone = boost::make_shared<CBufWriter>();
  clone->m_position = m_position;
  clone->m_output = boost::make_shared<array_t<char>>(*m_output);
  clone->m_attached = m_attached;
  return clone;
}

bool CBufWriter::ReplaceBuffer(const boost::shared_ptr<array_t<char>>& larger) {
  if (!larger || larger->empty() || m_output->empty() || larger->size() <= m_output->size()) return false;
  if (m_position != 0) std::memcpy(larger->data(), m_output->data(), m_position);
  m_output = larger;
  return true;
}

char* CBufWriter::BeginLengthPrefix() {
  m_length_place = m_position;
  // Grows only for the length field. The caller's content must stay within the array's current
  // size, which EndLengthPrefix checks.
  Grow(m_position + sizeof(uint32_t));
  return m_output->data() + m_position + sizeof(uint32_t);
}

void CBufWriter::EndLengthPrefix(uint32_t n) {
  if (m_length_place == kNoLengthPlace) return;
  // With the place and the position at 10 and n = 100, the length lands in bytes 10 to 13 and the
  // position becomes 114, provided 114 fits in the output.
  const uint64_t end = m_position + sizeof(uint32_t) + n;
  if (m_length_place + sizeof(uint32_t) + n > m_output->size() || end > m_output->size()) {
    throw exc::runtime_exc_t(
        "Failed to end length prefix: the length '%1' at offset '%2' reaches beyond the output buffer "
        "(buffer size "
        "'%3', position '%4').",
        n, m_length_place, static_cast<uint64_t>(m_output->size()), m_position);
  }
  std::memcpy(m_output->data() + m_length_place, &n, sizeof n);
  m_position = end;
}

void CBufWriter::AttachBuffer(const boost::shared_ptr<array_t<char>>& buffer) {
  m_attached.push_back(buffer);
}

void CBufWriter::WriteAttachedBuffers(IBufSink& sink) const {
  for (const auto& buffer : m_attached) {
    // A buffer too large for 32 bits is refused before its size goes out, but the buffers before
    // it have already been written to the sink.
    const uint32_t size = length_field(buffer->size());
    sink.Write(&size, sizeof size);
    // An empty buffer travels as its zero size alone.
    if (size != 0) sink.Write(buffer->data(), size);
  }
}

}  // namespace cnt
