#pragma once

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "io/bufs_pool.h"
#include "io/message/message_data.h"
#include "io/pooled_buf.h"

namespace io {
namespace message {

// Sizes of MaxBlobSize and above are refused: the largest Blob holds 2147483642 bytes.
constexpr uint64_t MaxBlobSize = 2147483643;

enum EBlobInitMode {
  BlobInitMode_Zero = 1,
  // The bytes as the pool delivers them; any other value behaves the same.
  BlobInitMode_AsIs = 2,
};

// A byte block in a buffer taken from a pool, written to and read from devices straight from that
// buffer. A Blob of length 0 made or resized so holds no buffer. Never copied.
class Blob : public IMessageData, private boost::noncopyable {
 public:
  // Wraps a pooled buffer; the Blob takes the buffer's own pool. The length must not exceed the
  // buffer's size.
  Blob(const boost::shared_ptr<block::CPooledBuf>& buffer, uint64_t length);
  // An empty Blob on the pool.
  explicit Blob(const boost::shared_ptr<block::bufs_pool_t>& pool);
  ~Blob() override;

  static boost::shared_ptr<Blob> Create(uint64_t size, int init_mode);
  static boost::shared_ptr<Blob> Create(uint64_t size, int init_mode,
                                        const boost::shared_ptr<block::bufs_pool_t>& pool);
  static boost::shared_ptr<Blob> Create(const boost::shared_ptr<block::bufs_pool_t>& pool);
  static boost::shared_ptr<Blob> Create();
  static boost::shared_ptr<Blob> Create(const void* source, uint64_t size);

  // Null without a buffer.
  void* GetData() const;
  uint64_t GetLength() const { return m_length; }
  uint64_t GetCapacity() const;
  boost::shared_ptr<block::bufs_pool_t> GetPool() const { return m_pool; }

  // Sets the length, growing the buffer when it is too small (never shrinking it); 0 drops the
  // buffer. New bytes are not initialised. Refused at MaxBlobSize and above, nothing changed.
  void Resize(uint64_t n);
  // Makes the buffer hold at least n bytes; the length stays.
  void Reserve(uint64_t n);
  // The buffer trimmed to the length, handed over; the Blob is left empty. Empty without a buffer.
  boost::shared_ptr<block::CPooledBuf> DetachBuffer();
  // Reads `length` bytes that a peer announced, which become the Blob's bytes. A length that Resize
  // refuses is refused first; otherwise the buffer grows with the bytes that arrive, in steps of at
  // most 64 KiB, so a forged length costs memory only as its bytes come. Fewer bytes fail with the
  // binary stream's short-read message, the Blob holding those that came.
  void ReceiveBytes(binary_stream_base_t& stream, uint64_t length);

  EMessageDataType GetType() const override { return MessageDataType_Blob; }
  // Throws when the length does not fit the 32-bit length field.
  uint32_t GetSerializedSize() const override;
  void Write(CSerializationStream& stream) const override;
  void Read(CSerializationStream& stream) override;
  void Write(binary_stream_base_t& stream) const override;
  void Read(binary_stream_base_t& stream) override;
  std::string ToString() const override;

 private:
  Blob(uint64_t size, int init_mode, const boost::shared_ptr<block::bufs_pool_t>& pool);

  boost::shared_ptr<block::bufs_pool_t> m_pool;
  boost::shared_ptr<block::CPooledBuf> m_buffer;
  uint64_t m_length = 0;
};

}  // namespace message
}  // namespace io
