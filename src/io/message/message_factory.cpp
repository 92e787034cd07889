/*
 * Turns a message identity and a body stream into a message object, and keeps a registry of
 * factories by message class. The deserialization context starts with the generic factory under
 * classes 0 and 1, and callers may add factories for other classes. Registration and lookup share
 * one mutex.
 */
#include "io/message/message_factory.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "io/message/exception_message.h"
#include "io/message/generic_message.h"
#include "text/number_text.h"

namespace io {
namespace message {

boost::shared_ptr<CGenericMessageFactory> CGenericMessageFactory::Create() {
  return boost::make_shared<CGenericMessageFactory>();
}

boost::shared_ptr<IMessage> CGenericMessageFactory::CreateMessage(
    const SMessageId& id, binary_stream_base_t& stream, const boost::shared_ptr<block::bufs_pool_t>& pool) {
  try {
    switch (id.MessageClass) {
      case MessageClass_Generic:
        // Generic messages carry no sequence number: their GetId is always zero, so any non-zero
        // value marks a corrupt identity.
        if (id.SequenceNumber != 0) {
          throw exc::runtime_exc_t("Invalid generic message sequence number: %1",
                                   util::to_string(static_cast<unsigned long>(id.SequenceNumber)));
        }
        return CGenericMessage::Deserialize(stream, pool);
      case MessageClass_Exception:
        // Only exception messages receive the sequence number from the identity, because their
        // body does not carry it.
        return CExceptionMessage::Deserialize(stream, id.SequenceNumber, pool);
      default:
        throw exc::runtime_exc_t("Invalid message class: %1", GetMessageClassName(id.MessageClass));
    }
  } catch (const std::exception& e) {
    // Any standard exception, from either class or from an unknown class, is rethrown with this
    // context added.
    exc::rethrow_with_trace("Failed to deserialize generic message", e);
  }
}

CMessageDeserializationContext::CMessageDeserializationContext() {
  const boost::shared_ptr<IMessageFactory> generic = CGenericMessageFactory::Create();
  m_factories[MessageClass_Generic] = generic;
  // One factory instance serves both built-in classes, so registering either class again is
  // refused.
  m_factories[MessageClass_Exception] = generic;
}

void CMessageDeserializationContext::RegisterFactory(uint32_t message_class,
                                                     const boost::shared_ptr<IMessageFactory>& factory) {
  boost::lock_guard<boost::mutex> guard(m_mutex);
  // Duplicates throw rather than replace, so a factory in use cannot be swapped out.
  if (m_factories.count(message_class) != 0) {
    throw exc::runtime_exc_t("Message factory is already registered for message type [%1]",
                             GetMessageClassName(message_class));
  }
  m_factories[message_class] = factory;
}

boost::shared_ptr<IMessageFactory> CMessageDeserializationContext::GetFactory(uint32_t message_class) {
  // GetFactory takes no lock itself: FindFactory does, and boost::mutex is not recursive.
  const boost::shared_ptr<IMessageFactory> factory = FindFactory(message_class);
  if (!factory) {
    throw exc::runtime_exc_t("Message factory is not registered for message class [%1]",
                             GetMessageClassName(message_class));
  }
  return factory;
}

boost::shared_ptr<IMessageFactory> CMessageDeserializationContext::FindFactory(uint32_t message_class) {
  boost::lock_guard<boost::mutex> guard(m_mutex);
  const auto found = m_factories.find(message_class);
  return found == m_factories.end() ? boost::shared_ptr<IMessageFactory>() : found->second;
}

}  // namespace message
}  // namespace io
