/*
 * Checks the generic message wire format end to end. Fixed byte vectors are built, encoded,
 * decoded and encoded again. Malformed inputs go both to CGenericMessage::Deserialize and to the
 * generic factory, and the first failure message of each is compared. Byte strings pass through
 * from_hex and to_hex, so expectations are upper-case hex pairs separated by single blanks. Every
 * item is built from one pool created for this file. Most tests first assert a little-endian host
 * and stop there otherwise. The forged-length tests also wrap each read in an allocation watch to
 * bound the largest single request.
 */
#include "io/message/generic_message.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <functional>
#include <string>

#include "exc/exc_base.h"
#include "io/message/blob.h"
#include "io/message/exception_message.h"
#include "io/message/message_factory.h"
#include "message_test_support.h"
#include "support/allocation_watch.h"
#include "support/what_of.h"

namespace {

using namespace io::message;
using message_test::from_hex;
using message_test::memory_stream_t;
using message_test::to_hex;

const boost::shared_ptr<io::block::bufs_pool_t> g_pool = message_test::private_pool();
// The factory appends this line to the trace of each failure checked below. Factory-path checks
// therefore require what() to end with it, while get_first_message() still matches the direct
// call.
const std::string kFactoryTrace = "\n--tr:Failed to deserialize generic message";

// Copies the decoded bytes into a pooled Blob of exactly that length. The memcpy is skipped for
// zero bytes, so no copy targets a Blob that may have no buffer.
boost::shared_ptr<Blob> blob_of(const std::string& hex) {
  const auto bytes = from_hex(hex);
  const boost::shared_ptr<Blob> blob = Blob::Create(bytes->size(), BlobInitMode_AsIs, g_pool);
  if (!bytes->empty()) std::memcpy(blob->GetData(), bytes->data(), bytes->size());
  return blob;
}

// Serializes into a growing in-memory stream and returns the bytes in the hex form the golden
// vectors are written in.
std::string serialized(const CGenericMessage& message) {
  memory_stream_t memory;
  message.Serialize(memory.stream, g_pool);
  return to_hex(*memory.bytes);
}

// The first message of the failure, and whether its trace ends with the factory's entry.
struct failure_t {
  std::string first;
  // The full text, including trace lines such as kFactoryTrace.
  std::string what;
};

// Runs the action and returns the first message and the full what() of the exc_base_t it throws.
// If nothing is thrown, it records a test failure and returns empty strings, so the caller's
// comparison fails too. Other exception types propagate.
failure_t failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const exc::exc_base_t& e) {
    return {e.get_first_message(), e.what()};
  }
  ADD_FAILURE() << "nothing thrown";
  return {};
}

// True when tail is a suffix of text. The size check keeps the compare start from wrapping around
// when text is shorter.
bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Golden vectors of a little-endian host (x86-64): encoded byte for byte, decoded and encoded again
// to the same bytes.
TEST(GenericMessage, GoldenVectors) {
  ASSERT_TRUE(message_test::little_endian());
  struct Case {
    const char* name;
    std::function<boost::shared_ptr<CGenericMessage>()> build;
    std::string hex;
  };
  // Each vector is the marker EE, a 4-byte length L, then L header bytes: the identifier 0F 71 83
  // 77, a 4-byte record count N, and per record a 4-byte key and a type byte, with fixed-size and
  // String values inline. Blob payloads (a 4-byte length plus bytes) follow the header and are not
  // counted in L. For "one UInt32", L = 0x11 = 17 = 4 + 4 + 4 + 1 + 4, and the whole message is 1
  // + 4 + 17 = 22 bytes.
  const Case cases[] = {
      {"empty", [] { return CGenericMessage::Create(); }, "EE 08 00 00 00 0F 71 83 77 00 00 00 00"},
      {"one UInt32",
       [] {
         auto m = CGenericMessage::Create();
         m->Set(0x09540001, boost::make_shared<UInt32>(5u));
         return m;
       },
       "EE 11 00 00 00 0F 71 83 77 01 00 00 00 01 00 54 09 07 05 00 00 00"},
      {"one Blob",
       [] {
         auto m = CGenericMessage::Create();
         m->Set(0x09540007, blob_of("AA BB CC"));
         return m;
       },
       "EE 0D 00 00 00 0F 71 83 77 01 00 00 00 07 00 54 09 01 03 00 00 00 AA BB CC"},
      {"keys set as 3, 1, 2 go out in key order",
       [] {
         // Here L = 0x1E = 30. That is 8 bytes of identifier and count, then 11 for key 1 (String
         // "ab" with its 4-byte length inline), 5 for key 2 (a Blob: key and type only) and 6 for
         // key 3 (Int8 FB inline). The Blob's "02 00 00 00 01 02" comes after the header.
         auto m = CGenericMessage::Create();
         m->Set(3, boost::make_shared<Int8>(static_cast<char>(-5)));
         m->Set(1, String::Create("ab"));
         m->Set(2, blob_of("01 02"));
         return m;
       },
       "EE 1E 00 00 00 0F 71 83 77 03 00 00 00 01 00 00 00 0C 02 00 00 00 61 62 02 00 00 00 01 03 00 00 00 "
       "02 FB "
       "02 00 00 00 01 02"},
      {"two Blobs, payloads in key order",
       [] {
         // With two Blobs, L = 0x12 = 18 covers only the identifier, the count and two key-type
         // pairs. The payloads follow as 11 then 33, in key order, even though key 3 was set
         // first.
         auto m = CGenericMessage::Create();
         m->Set(3, blob_of("33"));
         m->Set(1, blob_of("11"));
         return m;
       },
       "EE 12 00 00 00 0F 71 83 77 02 00 00 00 01 00 00 00 01 03 00 00 00 01 01 00 00 00 11 01 00 00 00 33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const boost::shared_ptr<CGenericMessage> message = c.build();
    EXPECT_EQ(c.hex, serialized(*message));
    // GetSerializedSize must equal the encoded length, counting the marker and the trailing Blob
    // payloads.
    EXPECT_EQ(from_hex(c.hex)->size(), message->GetSerializedSize());

    memory_stream_t input(from_hex(c.hex));
    const boost::shared_ptr<CGenericMessage> back = CGenericMessage::Deserialize(input.stream, g_pool);
    ASSERT_TRUE(back);
    // Deserialize must consume exactly the vector, neither reading into a following message nor
    // leaving bytes behind.
    EXPECT_EQ(0u, input.device->remaining());
    EXPECT_EQ(c.hex, serialized(*back));
  }
}

TEST(GenericMessage, ReaderFailuresDirectlyAndThroughTheFactory) {
  ASSERT_TRUE(message_test::little_endian());
  const std::string not_enough = "CSerializationStream::Read(): Failed to read from buffer, not enough data";
  struct Case {
    const char* name;
    std::string hex;
    std::string first;
  };
  // In "header shorter than L", L = 8 but only 3 bytes follow, so the header read reports 3
  // received. In "N = 2 with one record", the second key is read past the end of the in-memory
  // header, so the failure comes from CSerializationStream rather than from the device.
  const Case cases[] = {
      {"L = 0", "EE 00 00 00 00", "Failed to read from stream"},
      {"negative L", "EE FF FF FF FF",
       "Failed to create blob. Max blob size: [2147483643], New blob size: [18446744073709551615]"},
      {"wrong identifier", "EE 08 00 00 00 0F 71 83 78 00 00 00 00",
       "CGenericMessage::Deserialize(): Identifier of {CGenericMessage} class is incorrect"},
      {"N = 2 with one record", "EE 11 00 00 00 0F 71 83 77 02 00 00 00 01 00 54 09 07 05 00 00 00",
       not_enough},
      {"type 17", "EE 0D 00 00 00 0F 71 83 77 01 00 00 00 01 00 00 00 11",
       "CGenericMessage::CreateDataItemByType: Failed to create message data item. Unknown type specified "
       "'17'."},
      {"type 0", "EE 0D 00 00 00 0F 71 83 77 01 00 00 00 01 00 00 00 00",
       "CGenericMessage::CreateDataItemByType: Failed to find a creator for message data item type '0'"},
      {"String length -1", "EE 11 00 00 00 0F 71 83 77 01 00 00 00 01 00 00 00 0C FF FF FF FF",
       "String::Read(): Failed to read string with negative length"},
      {"header shorter than L", "EE 08 00 00 00 0F 71 83",
       "Failed to retrieve value from the binary stream: received less bytes (3) than expected (8)."},
  };
  const boost::shared_ptr<IMessageFactory> factory = CGenericMessageFactory::Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memory_stream_t direct(from_hex(c.hex));
    // Both paths must fail with the same first message. Each path gets a fresh stream because an
    // attempt consumes input.
    EXPECT_EQ(c.first, failure_of([&] { CGenericMessage::Deserialize(direct.stream, g_pool); }).first);

    memory_stream_t through(from_hex(c.hex));
    const failure_t f = failure_of([&] { factory->CreateMessage(SMessageId(), through.stream, g_pool); });
    EXPECT_EQ(c.first, f.first);
    EXPECT_TRUE(ends_with(f.what, kFactoryTrace)) << f.what;
  }
}

TEST(GenericMessage, ReaderAcceptances) {
  // Without the marker: nothing, one byte consumed.
  memory_stream_t other(from_hex("EF 08 00 00 00"));
  // When the first byte is not EE, Deserialize returns null after reading only that byte, and the
  // factory below also returns null instead of throwing.
  EXPECT_FALSE(CGenericMessage::Deserialize(other.stream, g_pool));
  EXPECT_EQ(1u, other.device->tell());
  memory_stream_t through(from_hex("EF"));
  EXPECT_FALSE(CGenericMessageFactory().CreateMessage(SMessageId(), through.stream, g_pool));

  // Surplus header bytes are read and ignored.
  memory_stream_t surplus(from_hex("EE 0A 00 00 00 0F 71 83 77 00 00 00 00 AA BB"));
  // L = 0x0A = 10 while the identifier and count take 8, so the extra AA BB are consumed with the
  // header and dropped.
  const auto empty = CGenericMessage::Deserialize(surplus.stream, g_pool);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->GetItems().empty());
  EXPECT_EQ(0u, surplus.device->remaining());

  // A repeated key keeps the later item; both payloads are consumed.
  memory_stream_t repeated(
      from_hex("EE 12 00 00 00 0F 71 83 77 02 00 00 00 01 00 00 00 01 01 00 00 00 01 "
               "01 00 00 00 AA 02 00 00 00 BB CC"));
  // L = 0x12 = 18 holds two records, both key 1 with type 01. Both payloads (1 byte, then 2 bytes)
  // are read in order. Setting the same key again replaces the first, which leaves the 2-byte
  // Blob.
  const auto message = CGenericMessage::Deserialize(repeated.stream, g_pool);
  ASSERT_TRUE(message);
  EXPECT_EQ(1u, message->GetItems().size());
  EXPECT_EQ("(Blob) Length = 2, Capacity = 2", message->Get(1)->ToString());
  EXPECT_EQ(0u, repeated.device->remaining());
}

// Lengths from the peer are refused before a buffer is sized by them.
TEST(GenericMessage, ForgedLengthsTakeNoBuffer) {
  ASSERT_TRUE(message_test::little_endian());
  struct Case {
    const char* name;
    std::string hex;
    std::string first;
  };
  const Case cases[] = {
      {"L above the maximum", "EE F0 FF FF 7F 0F 71 83 77",
       "Invalid length of the binary data '2147483632'."},
      {"L above the bytes left", "EE 00 00 10 00 0F 71 83 77",
       "Failed to retrieve value from the binary stream: received less bytes (4) than expected (1048576)."},
      {"Blob payload above the maximum", "EE 0D 00 00 00 0F 71 83 77 01 00 00 00 07 00 54 09 01 01 00 40 1F",
       "Invalid length of the binary data '524288001'."},
      {"Blob payload above the bytes left",
       "EE 0D 00 00 00 0F 71 83 77 01 00 00 00 07 00 54 09 01 00 00 00 10 AA",
       "Failed to retrieve value from the binary stream: received less bytes (1) than expected (268435456)."},
      {"String length 100 in a 20-byte header",
       "EE 14 00 00 00 0F 71 83 77 01 00 00 00 01 00 00 00 0C 64 00 00 00 61 62 63",
       "CSerializationStream::Read(): Failed to read from buffer, not enough data"},
      {"WString count above the header", "EE 11 00 00 00 0F 71 83 77 01 00 00 00 01 00 00 00 0D FF FF FF 3F",
       "CSerializationStream::Read(): Failed to read from buffer, not enough data"},
      {"N far above the records", "EE 08 00 00 00 0F 71 83 77 FF FF FF FF",
       "CSerializationStream::Read(): Failed to read from buffer, not enough data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memory_stream_t input(from_hex(c.hex));
    crypto_test::allocation_watch_t watch;
    EXPECT_EQ(c.first, failure_of([&] { CGenericMessage::Deserialize(input.stream, g_pool); }).first);
    // The limit is exactly the L of "L above the bytes left", 0x100000 = 1048576. Only four bytes
    // remain there, so the header buffer must never be sized by the claim.
    EXPECT_LT(watch.largest_request(), 1u << 20);
  }
}

// Over a device whose length is unknown (a socket or pipe), a claimed length takes memory only as its
// bytes arrive: 500,000,000 claimed with a few bytes behind it fails as a short read.
TEST(GenericMessage, ForgedLengthsOverAStreamDeviceCostOnlyTheBytesThatCame) {
  ASSERT_TRUE(message_test::little_endian());
  const std::string kForged = "00 65 CD 1D";  // 500,000,000
  struct Case {
    const char* name;
    std::string hex;
    std::function<void(io::binary_stream_tt&)> read;
    size_t received;
  };
  const auto message = [](io::binary_stream_tt& in) { CGenericMessage::Deserialize(in, g_pool); };
  // The received count is the number of bytes behind the forged length: 4 header bytes, 1 payload
  // byte, 3 string bytes, 2 exception bytes. The WString count 80 B2 E6 0E is 250,000,000 units;
  // it is expected as 500000000 bytes at 2 bytes per unit, and "61 00" gives 2.
  const Case cases[] = {
      {"header length L", "EE " + kForged + " 0F 71 83 77", message, 4},
      {"Blob payload", "EE 0D 00 00 00 0F 71 83 77 01 00 00 00 07 00 54 09 01 " + kForged + " AA", message,
       1},
      {"String length", kForged + " 61 62 63", [](io::binary_stream_tt& in) { String().Read(in); }, 3},
      {"WString count", "80 B2 E6 0E 61 00", [](io::binary_stream_tt& in) { WString().Read(in); }, 2},
      {"exception message blob", kForged + " 01 02",
       [](io::binary_stream_tt& in) { CExceptionMessage::Deserialize(in, 1, g_pool); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io::binary_stream_tt in(boost::make_shared<message_test::trickling_device_t>(from_hex(c.hex), 64));
    crypto_test::allocation_watch_t watch;
    EXPECT_EQ("Failed to retrieve value from the binary stream: received less bytes (" +
                  std::to_string(c.received) + ") than expected (500000000).",
              failure_of([&] { c.read(in); }).first);
    // About 500 MB is claimed, yet no single allocation may reach 256 KiB.
    EXPECT_LT(watch.largest_request(), 256u * 1024);
  }
}

TEST(GenericMessage, ShortTransfersFail) {
  // Writing through a device that takes three bytes per call.
  const auto written = boost::make_shared<cnt::array_t<char>>();
  // Serialize hands the whole 13-byte empty message to one write call. The device takes 3, and the
  // short write fails at once without retrying the rest.
  io::binary_stream_tt slow_out(boost::make_shared<message_test::trickling_device_t>(written, 3));
  EXPECT_EQ("Failed to write value to the binary stream: written less bytes (3) than expected (13).",
            failure_of([&] { CGenericMessage::Create()->Serialize(slow_out, g_pool); }).first);

  // Reading through a device that gives four bytes per call.
  io::binary_stream_tt slow_in(boost::make_shared<message_test::trickling_device_t>(
      from_hex("EE 08 00 00 00 0F 71 83 77 00 00 00 00"), 4));
  // The marker and L arrive in reads of at most 4 bytes and succeed. The 8-byte header read gets 4
  // and fails, so a short read is not retried.
  EXPECT_EQ("Failed to retrieve value from the binary stream: received less bytes (4) than expected (8).",
            failure_of([&] { CGenericMessage::Deserialize(slow_in, g_pool); }).first);

  // A stream cut inside a Blob payload.
  memory_stream_t cut(from_hex("EE 0D 00 00 00 0F 71 83 77 01 00 00 00 07 00 54 09 01 03 00 00 00 AA BB"));
  // The Blob length is 3 with only AA BB behind it. Through the factory, the first message is
  // still the short read, with the factory's trace line appended.
  const failure_t f =
      failure_of([&] { CGenericMessageFactory().CreateMessage(SMessageId(), cut.stream, g_pool); });
  EXPECT_EQ("Failed to retrieve value from the binary stream: received less bytes (2) than expected (3).",
            f.first);
  EXPECT_TRUE(ends_with(f.what, kFactoryTrace)) << f.what;
}

TEST(GenericMessage, ItemAccess) {
  const auto message = CGenericMessage::Create();
  // A missing key throws. A known key is printed by name; any other key is printed as Unknown with
  // eight hex digits.
  EXPECT_EQ("CGenericMessage::Get(): Key 'MessageId' not exists", what_of([&] { message->Get(0x09540001); }));
  EXPECT_EQ("CGenericMessage::Get(): Key 'Unknown[0x0000002a]' not exists",
            what_of([&] { message->Get(42); }));
  const auto first = boost::make_shared<UInt32>(1u);
  message->Set(7, first);
  // A null value is refused, and the earlier item for key 7 stays, as the next check shows.
  EXPECT_EQ("CGenericMessage::Set(): Incorrect parameter <value: {null}>",
            what_of([&] { message->Set(7, boost::shared_ptr<IMessageData>()); }));
  EXPECT_EQ(first, message->Get(7));
  EXPECT_TRUE(message->Contains(7));
  EXPECT_FALSE(message->Find(8));
  message->Remove(7);
  EXPECT_FALSE(message->Contains(7));
  // An empty generic message reports class 0 and sequence 0 in both ToString and GetId.
  EXPECT_EQ("Class: Generic message, Sequence: 0", message->ToString());
  EXPECT_EQ(0u, message->GetClass());
  EXPECT_EQ(0u, message->GetId().SequenceNumber);
}

}  // namespace
