/*
 * Moves raw bytes between caller memory and a Blob's buffer, with a cursor that only moves
 * forward. The cursor and position advance together after each transfer, so Remaining() always
 * gives the bytes left past the cursor.
 */
#include "io/message/serialization_stream.h"

#include <cstring>

#include "exc/runtime_exc.h"
#include "io/message/blob.h"

namespace io {
namespace message {

namespace {
const char kNotEnoughData[] = "CSerializationStream::Read(): Failed to read from buffer, not enough data";
}  // namespace

CSerializationStream::CSerializationStream(const boost::shared_ptr<Blob>& data) : m_data(data) {
  if (!m_data)
    throw exc::runtime_exc_t(
        "CSerializationStream::CSerializationStream(): Incorrect parameter <data: {null}>");
  m_cursor = static_cast<char*>(m_data->GetData());
  // Header Blobs stay below MaxBlobSize, so the length fits.
  m_size = static_cast<int32_t>(m_data->GetLength());
}

CSerializationStream::~CSerializationStream() = default;

void CSerializationStream::Write(const void* source, int32_t n) {
  if (n == 0) return;
  // The sum is done in 64 bits so it cannot overflow. For example, with size 16 and position 10, n
  // = 8 gives 18 > 16, so the write is refused and nothing is copied.
  if (n < 0 || static_cast<int64_t>(m_position) + n > m_size)
    throw exc::runtime_exc_t("CSerializationStream::Write(): Failed to write into buffer, not enough space");
  std::memcpy(m_cursor, source, static_cast<size_t>(n));
  m_cursor += n;
  m_position += n;
}

void CSerializationStream::Read(void* destination, int32_t n) {
  if (n == 0) return;
  RequireReadable(n);
  std::memcpy(destination, m_cursor, static_cast<size_t>(n));
  m_cursor += n;
  m_position += n;
}

void CSerializationStream::RequireReadable(int64_t n) const {
  // A negative count is refused along with an oversized one, so a length read from corrupt data
  // cannot reach memcpy.
  if (n < 0 || n > Remaining()) throw exc::runtime_exc_t(kNotEnoughData);
}

}  // namespace message
}  // namespace io
