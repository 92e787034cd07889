#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>

#include "io/bufs_pool.h"
#include "io/message/message.h"
#include "io/message/message_data.h"

namespace io {
namespace message {

// Message class 0: typed items under 32-bit field keys. On the wire (host byte order):
//
//   EE | L (4) | 0x7783710F (4) | N (4) | N records in key order | Blob payloads in key order
//
// where L counts the header bytes after itself and a record is the key (4), the type code (1) and,
// except for a Blob, the item's compact form. A Blob payload is its length (4) and its bytes, written
// and read straight from the Blob's pooled buffer.
class CGenericMessage : public IMessage {
 public:
  // The wire form's class identifier.
  static constexpr uint32_t kIdentifier = 0x7783710F;
  static constexpr unsigned char kMarker = 0xEE;

  static boost::shared_ptr<CGenericMessage> Create();

  // Replaces an item already under the key; an empty item is refused.
  void Set(uint32_t key, const boost::shared_ptr<IMessageData>& item);
  // Throws "CGenericMessage::Get(): Key '<name>' not exists" for a missing key.
  boost::shared_ptr<IMessageData> Get(uint32_t key) const;
  boost::shared_ptr<IMessageData> Find(uint32_t key) const;
  bool Contains(uint32_t key) const;
  void Remove(uint32_t key);
  const std::map<uint32_t, boost::shared_ptr<IMessageData>>& GetItems() const { return m_items; }

  // The whole message in bytes, Blob payloads included; throws when it does not fit 32 bits.
  uint32_t GetSerializedSize() const;

  uint32_t GetClass() const override { return MessageClass_Generic; }
  SMessageId GetId() const override { return SMessageId(); }
  void Serialize(binary_stream_base_t& stream,
                 const boost::shared_ptr<block::bufs_pool_t>& pool) const override;
  std::string ToString() const override;

  // Reads one message; an empty pointer, with one byte consumed, when the stream does not start with
  // the marker. Every length from the stream is checked before it sizes a buffer.
  static boost::shared_ptr<CGenericMessage> Deserialize(binary_stream_base_t& stream,
                                                        const boost::shared_ptr<block::bufs_pool_t>& pool);
  // A default item of the type; a Blob on the pool.
  static boost::shared_ptr<IMessageData> CreateDataItemByType(
      unsigned char type, const boost::shared_ptr<block::bufs_pool_t>& pool);

 private:
  std::map<uint32_t, boost::shared_ptr<IMessageData>> m_items;
};

}  // namespace message
}  // namespace io
