/*
 * Checks factory registration in CMessageDeserializationContext and how CGenericMessageFactory
 * chooses what to build from the message id. Class 0 with sequence 0 gives a generic message,
 * class 1 gives an exception message that keeps its id, and other classes fail. Each failure
 * carries the factory's trace line.
 */
#include "io/message/message_factory.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "io/message/exception_message.h"
#include "message_test_support.h"
#include "support/what_of.h"

namespace {

using namespace io::message;
using message_test::from_hex;
using message_test::memory_stream_t;

const boost::shared_ptr<io::block::bufs_pool_t> g_pool = message_test::private_pool();

SMessageId id_of(uint32_t message_class, uint64_t sequence) {
  SMessageId id;
  id.MessageClass = message_class;
  id.SequenceNumber = sequence;
  return id;
}

TEST(MessageDeserializationContext, Registrations) {
  CMessageDeserializationContext context;
  // A new context already maps classes 0 and 1 to the same factory. Class 2 is absent: GetFactory
  // throws and FindFactory returns null.
  const auto generic = context.GetFactory(0);
  ASSERT_TRUE(generic);
  EXPECT_EQ(generic, context.GetFactory(1));
  EXPECT_EQ("Message factory is not registered for message class [Unknown message class (2)]",
            what_of([&] { context.GetFactory(2); }));
  EXPECT_FALSE(context.FindFactory(2));

  const boost::shared_ptr<IMessageFactory> f = CGenericMessageFactory::Create();
  // Registering over a taken class throws and keeps the earlier factory.
  EXPECT_EQ("Message factory is already registered for message type [Generic message]",
            what_of([&] { context.RegisterFactory(0, f); }));
  EXPECT_EQ(generic, context.GetFactory(0));

  context.RegisterFactory(100, f);
  EXPECT_EQ(f, context.GetFactory(100));
  EXPECT_EQ("Message factory is already registered for message type [NAS Main extent message]",
            what_of([&] { context.RegisterFactory(100, CGenericMessageFactory::Create()); }));

  // A null factory is stored for class 5. GetFactory still reports class 5 as unregistered, yet
  // RegisterFactory treats the slot as taken.
  context.RegisterFactory(5, boost::shared_ptr<IMessageFactory>());
  EXPECT_EQ("Message factory is not registered for message class [Unknown message class (5)]",
            what_of([&] { context.GetFactory(5); }));
  EXPECT_EQ("Message factory is already registered for message type [Unknown message class (5)]",
            what_of([&] { context.RegisterFactory(5, f); }));
}

TEST(GenericMessageFactory, CreateMessage) {
  CGenericMessageFactory factory;
  memory_stream_t any(from_hex("EE 08 00 00 00 0F 71 83 77 00 00 00 00"));
  // A generic message needs sequence number 0, and classes other than 0 and 1 are refused before
  // any byte is read.
  EXPECT_EQ("Invalid generic message sequence number: 5\n--tr:Failed to deserialize generic message",
            what_of([&] { factory.CreateMessage(id_of(0, 5), any.stream, g_pool); }));
  EXPECT_EQ("Invalid message class: Unknown message class (2)\n--tr:Failed to deserialize generic message",
            what_of([&] { factory.CreateMessage(id_of(2, 0), any.stream, g_pool); }));
  EXPECT_EQ("Invalid message class: NAS Proxy message\n--tr:Failed to deserialize generic message",
            what_of([&] { factory.CreateMessage(id_of(106, 0), any.stream, g_pool); }));

  const auto generic = factory.CreateMessage(id_of(0, 0), any.stream, g_pool);
  ASSERT_TRUE(generic);
  EXPECT_EQ(0u, generic->GetClass());

  memory_stream_t exception(from_hex("00 00 00 00"));
  // Class 1 reads an exception message, here from four zero bytes, and keeps class 1 and sequence
  // 9 in its id.
  const auto message = factory.CreateMessage(id_of(1, 9), exception.stream, g_pool);
  ASSERT_TRUE(message);
  EXPECT_EQ(1u, message->GetId().MessageClass);
  EXPECT_EQ(9u, message->GetId().SequenceNumber);
  EXPECT_TRUE(boost::dynamic_pointer_cast<CExceptionMessage>(message));

  // A length of 5 with 1 byte behind it fails as a short read, with the trace line appended.
  memory_stream_t cut(from_hex("05 00 00 00 01"));
  EXPECT_EQ(
      "Failed to retrieve value from the binary stream: received less bytes (1) than expected "
      "(5).\n--tr:Failed to "
      "deserialize generic message",
      what_of([&] { factory.CreateMessage(id_of(1, 2), cut.stream, g_pool); }));
}

}  // namespace
