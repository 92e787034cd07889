#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

#include "io/binary_stream.h"
#include "io/bufs_pool.h"

namespace io {
namespace message {

// The identity of a message. Bodies on the wire carry neither field: whoever frames messages on a
// connection sends the identity beside the body and hands it to the factory that rebuilds it.
struct SMessageId {
  uint32_t MessageClass = 0;
  uint64_t SequenceNumber = 0;
};

enum EMessageClass : uint32_t {
  MessageClass_Generic = 0,
  MessageClass_Exception = 1,
};

class IMessage {
 public:
  virtual ~IMessage() = default;
  virtual uint32_t GetClass() const = 0;
  virtual SMessageId GetId() const = 0;
  // Writes the body; the pool gives any buffer the writer needs.
  virtual void Serialize(binary_stream_base_t& stream,
                         const boost::shared_ptr<block::bufs_pool_t>& pool) const = 0;
  // Hooks for subclasses; the messages of this layer do nothing in them.
  virtual void OnBeforeSend() {}
  virtual void OnAfterReceive() {}
  virtual std::string ToString() const = 0;
};

// "Generic message", "Exception message", the NAS class names, or "Unknown message class (N)".
// Never throws.
std::string GetMessageClassName(uint32_t message_class);
// The name of a generic message field key, or "Unknown[0x%08x]".
std::string GetFieldKeyName(uint32_t key);

}  // namespace message
}  // namespace io
