/*
 * Implements the pooled byte block: buffers come from the Blob's bufs_pool_t, and any size at or
 * above MaxBlobSize is refused before the buffer changes. The length can be less than the buffer's
 * size, since Resize never shrinks a buffer; DetachBuffer trims it back. Both serialization paths
 * write a uint32 length in host order followed by the bytes.
 */
#include "io/message/blob.h"

#include <boost/make_shared.hpp>

#include <cstring>

#include "exc/oskel_internal_error.h"
#include "io/binary_stream.h"
#include "text/checked_cast.h"
#include "text/format_message.h"
#include "text/number_text.h"

namespace io {
namespace message {

namespace {

// The readable name of the pool pointer's type, as the "{} is null" failure names it.
const char kPoolPointerType[] = "boost::shared_ptr<io::block::bufs_pool_t>";

// Every constructor calls this, so a Blob always has a pool that Resize and Reserve can take a
// buffer from.
void require_pool(const boost::shared_ptr<block::bufs_pool_t>& pool) {
  if (!pool)
    throw exc::COskelInternalError(util::format_message("{} is null", std::string(kPoolPointerType)));
}

// MaxBlobSize is printed as an int and the refused size as an unsigned long.
void require_size(const char* format, uint64_t size) {
  // MaxBlobSize itself is refused: a size of 2147483642 passes, 2147483643 throws.
  if (size >= MaxBlobSize) {
    throw exc::COskelInternalError(
        util::format_message(format, static_cast<int>(MaxBlobSize), static_cast<unsigned long>(size)));
  }
}

boost::shared_ptr<block::CPooledBuf> new_buffer(uint64_t size,
                                                const boost::shared_ptr<block::bufs_pool_t>& pool) {
  return boost::make_shared<block::CPooledBuf>(static_cast<size_t>(size), pool);
}

}  // namespace

Blob::Blob(uint64_t size, int init_mode, const boost::shared_ptr<block::bufs_pool_t>& pool) : m_pool(pool) {
  require_pool(m_pool);
  require_size("Failed to create blob. Max blob size: [{}], New blob size: [{}]", size);
  // A size of 0 leaves the Blob with no buffer and length 0, whatever the init mode.
  if (size == 0) return;
  m_buffer = new_buffer(size, m_pool);
  // Only BlobInitMode_Zero clears the bytes; every other value leaves them as the pool gives them.
  if (init_mode == BlobInitMode_Zero) std::memset(m_buffer->data(), 0, static_cast<size_t>(size));
  m_length = size;
}

// The pool is taken from the buffer before require_pool runs, so a null buffer ends in the
// null-pool failure.
Blob::Blob(const boost::shared_ptr<block::CPooledBuf>& buffer, uint64_t length)
    : m_pool(buffer ? buffer->GetPool() : boost::shared_ptr<block::bufs_pool_t>()),
      m_buffer(buffer),
      m_length(length) {
  require_pool(m_pool);
}

Blob::Blob(const boost::shared_ptr<block::bufs_pool_t>& pool) : m_pool(pool) { require_pool(m_pool); }

Blob::~Blob() = default;

boost::shared_ptr<Blob> Blob::Create(uint64_t size, int init_mode) {
  return Create(size, init_mode, block::bufs_pool_t::instance());
}

boost::shared_ptr<Blob> Blob::Create(uint64_t size, int init_mode,
                                     const boost::shared_ptr<block::bufs_pool_t>& pool) {
  // Plain new, because make_shared cannot reach the private size constructor.
  return boost::shared_ptr<Blob>(new Blob(size, init_mode, pool));
}

boost::shared_ptr<Blob> Blob::Create(const boost::shared_ptr<block::bufs_pool_t>& pool) {
  return boost::make_shared<Blob>(pool);
}

boost::shared_ptr<Blob> Blob::Create() { return Create(block::bufs_pool_t::instance()); }

boost::shared_ptr<Blob> Blob::Create(const void* source, uint64_t size) {
  const boost::shared_ptr<Blob> blob = Create(size, BlobInitMode_AsIs);
  if (size != 0) std::memcpy(blob->GetData(), source, static_cast<size_t>(size));
  return blob;
}

void* Blob::GetData() const { return m_buffer ? m_buffer->data() : nullptr; }

uint64_t Blob::GetCapacity() const { return m_buffer ? m_buffer->size() : 0; }

void Blob::Resize(uint64_t n) {
  require_size("Failed to resize buffer. Max blob size: [{}], New blob size: [{}]", n);
  // Zero releases the buffer, so GetCapacity becomes 0 and a later Resize takes a fresh buffer
  // from m_pool.
  if (n == 0) {
    m_buffer.reset();
  } else if (!m_buffer) {
    m_buffer = new_buffer(n, m_pool);
  } else if (m_buffer->size() < n) {
    m_buffer->resize(static_cast<size_t>(n));
  }
  m_length = n;
}

void Blob::Reserve(uint64_t n) {
  require_size("Failed to reserve buffer. Max blob size: [{}], Reserve size: [{}]", n);
  if (n == 0) return;
  if (!m_buffer) {
    m_buffer = new_buffer(n, m_pool);
  } else if (m_buffer->size() < n) {
    m_buffer->resize(static_cast<size_t>(n));
  }
}

boost::shared_ptr<block::CPooledBuf> Blob::DetachBuffer() {
  boost::shared_ptr<block::CPooledBuf> detached;
  if (m_buffer) {
    // Trimmed to the length: a Blob of length 40 in a 100-byte buffer hands over a 40-byte buffer.
    m_buffer->resize(static_cast<size_t>(m_length));
    detached.swap(m_buffer);
  }
  m_length = 0;
  return detached;
}

void Blob::ReceiveBytes(binary_stream_base_t& stream, uint64_t length) {
  require_size("Failed to resize buffer. Max blob size: [{}], New blob size: [{}]", length);
  if (length == 0) {
    Resize(0);
    return;
  }
  // Each call resizes the Blob to the size read_growing asks for and returns GetData afresh, since
  // Resize can replace the buffer and the old pointer may no longer be valid.
  const size_t received = io::detail::read_growing(stream, length, [this](size_t size) {
    Resize(size);
    return GetData();
  });
  if (received != length) io::detail::throw_short_read(received, static_cast<size_t>(length));
}

uint32_t Blob::GetSerializedSize() const {
  // Four bytes for the length field plus the bytes; checked_cast throws once that sum passes
  // 4294967295.
  return util::checked_cast<uint32_t>(static_cast<uint64_t>(4) + m_length);
}

void Blob::Write(CSerializationStream& stream) const {
  const uint32_t length = util::checked_cast<uint32_t>(m_length);
  stream.Write(&length, sizeof length);
  // The stream takes an int32 count; any length below MaxBlobSize fits it.
  if (length != 0) stream.Write(GetData(), static_cast<int32_t>(length));
}

void Blob::Read(CSerializationStream& stream) {
  uint32_t length = 0;
  stream.Read(&length, sizeof length);
  // RequireReadable runs before Resize, so the stream can refuse the announced length before any
  // buffer is taken for it.
  stream.RequireReadable(length);
  Resize(length);
  if (length != 0) stream.Read(GetData(), static_cast<int32_t>(length));
}

void Blob::Write(binary_stream_base_t& stream) const {
  const uint32_t length = util::checked_cast<uint32_t>(m_length);
  stream.write_exact(&length, sizeof length);
  if (length != 0) stream.write_exact(GetData(), length);
}

void Blob::Read(binary_stream_base_t& stream) {
  uint32_t length = 0;
  stream.read_exact(&length, sizeof length);
  // The stream checks the length first; ReceiveBytes then also refuses MaxBlobSize and above.
  detail::check_received_length(stream, length);
  ReceiveBytes(stream, length);
}

std::string Blob::ToString() const {
  return "(Blob) Length = " + util::to_string(static_cast<unsigned long>(m_length)) +
         ", Capacity = " + util::to_string(static_cast<unsigned long>(GetCapacity()));
}

}  // namespace message
}  // namespace io
