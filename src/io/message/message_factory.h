#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <map>

#include "io/bufs_pool.h"
#include "io/message/message.h"

namespace io {
namespace message {

// Rebuilds one message of the identity's class from the rest of the stream. An empty result means
// no message was there.
class IMessageFactory {
 public:
  virtual ~IMessageFactory() = default;
  virtual boost::shared_ptr<IMessage> CreateMessage(const SMessageId& id, binary_stream_base_t& stream,
                                                    const boost::shared_ptr<block::bufs_pool_t>& pool) = 0;
};

// Classes 0 and 1. Every failure gains the trace entry "Failed to deserialize generic message".
// Stateless: one instance serves any number of threads.
class CGenericMessageFactory : public IMessageFactory {
 public:
  static boost::shared_ptr<CGenericMessageFactory> Create();
  boost::shared_ptr<IMessage> CreateMessage(const SMessageId& id, binary_stream_base_t& stream,
                                            const boost::shared_ptr<block::bufs_pool_t>& pool) override;
};

// Maps message classes to factories, one generic factory under classes 0 and 1 from the start.
// Registrations are never removed or replaced. The mutex guards only the map: factories run outside it.
class CMessageDeserializationContext {
 public:
  CMessageDeserializationContext();
  CMessageDeserializationContext(const CMessageDeserializationContext&) = delete;
  CMessageDeserializationContext& operator=(const CMessageDeserializationContext&) = delete;

  // Refuses a class registered already (an empty factory counts as registered).
  void RegisterFactory(uint32_t message_class, const boost::shared_ptr<IMessageFactory>& factory);
  // Refuses a class without a factory, or with an empty one.
  boost::shared_ptr<IMessageFactory> GetFactory(uint32_t message_class);
  boost::shared_ptr<IMessageFactory> FindFactory(uint32_t message_class);

 private:
  boost::mutex m_mutex;
  std::map<uint32_t, boost::shared_ptr<IMessageFactory>> m_factories;
};

}  // namespace message
}  // namespace io
