#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <exception>
#include <string>

#include "base/byte_array.h"
#include "exc/exc_base.h"
#include "io/message/message.h"

namespace io {
namespace message {

// Message class 1: an exception serialized by exc::exception_serializer_registry_t, so that the side
// that receives it can rebuild and rethrow it. Body on the wire: the blob's length (uint32, host
// order), then the blob. Immutable.
class CExceptionMessage : public IMessage {
 public:
  CExceptionMessage(const boost::shared_ptr<cnt::array_t<char>>& blob, uint64_t sequence_number);

  static boost::shared_ptr<CExceptionMessage> Create(const std::exception& e, uint64_t sequence_number);
  // For a std::runtime_error with the text.
  static boost::shared_ptr<CExceptionMessage> Create(const std::string& text, uint64_t sequence_number);

  // Throws the rebuilt exception, or the registry's failure, with the trace entry "Regenerating
  // unhandled exception (from remote side). Message sequence number: [N]".
  [[noreturn]] void Rethrow() const;
  boost::shared_ptr<exc::exc_base_t> GetException() const;
  const boost::shared_ptr<cnt::array_t<char>>& GetBlob() const { return m_blob; }

  uint32_t GetClass() const override { return MessageClass_Exception; }
  SMessageId GetId() const override;
  // The pool is not used.
  void Serialize(binary_stream_base_t& stream,
                 const boost::shared_ptr<block::bufs_pool_t>& pool) const override;
  std::string ToString() const override;

  // The blob's length is checked before a buffer is taken for it; an empty pool is refused.
  static boost::shared_ptr<CExceptionMessage> Deserialize(binary_stream_base_t& stream,
                                                          uint64_t sequence_number,
                                                          const boost::shared_ptr<block::bufs_pool_t>& pool);

 private:
  const boost::shared_ptr<cnt::array_t<char>> m_blob;
  const uint64_t m_sequence_number;
};

}  // namespace message
}  // namespace io
