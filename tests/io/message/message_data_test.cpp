/*
 * Checks each message data type on both of its write paths: the compact form, written through
 * CSerializationStream into a Blob sized by GetSerializedSize, and the stream form, written
 * through a binary stream. The two must give identical bytes, and the same text after reading back
 * either one. Further tests pin forms that do not round-trip, header read failures,
 * CSerializationStream bounds checks, Blob size limits and buffer handling, and which type codes
 * CGenericMessage::CreateDataItemByType accepts. Items are created from their type codes with a
 * pool local to this file.
 */
#include "io/message/message_data.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "exc/exc_base.h"
#include "exc/oskel_internal_error.h"
#include "exc/runtime_exc.h"
#include "io/message/blob.h"
#include "io/message/generic_message.h"
#include "io/message/serialization_stream.h"
#include "message_test_support.h"
#include "support/what_of.h"

namespace {

using namespace io::message;
using message_test::from_hex;
using message_test::memory_stream_t;
using message_test::private_pool;
using message_test::to_hex;

// The first message of an exc_base_t failure (internal errors add a stack to their trace).
std::string first_message_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const exc::exc_base_t& e) {
    return e.get_first_message();
  }
  ADD_FAILURE() << "nothing thrown";
  return "";
}

const boost::shared_ptr<io::block::bufs_pool_t> g_pool = private_pool();

// The Blob holds exactly GetSerializedSize bytes, so a Write producing more than it claims throws
// on the bounded stream.
std::string compact_form(const IMessageData& item) {
  const boost::shared_ptr<Blob> header = Blob::Create(item.GetSerializedSize(), BlobInitMode_AsIs, g_pool);
  CSerializationStream out(header);
  item.Write(out);
  cnt::array_t<char> bytes(static_cast<const char*>(header->GetData()),
                           static_cast<const char*>(header->GetData()) + header->GetLength());
  return to_hex(bytes);
}

std::string stream_form(const IMessageData& item) {
  memory_stream_t memory;
  item.Write(memory.stream);
  return to_hex(*memory.bytes);
}

// Copies the bytes into a Blob of their exact length, creates an empty item of the given type and
// reads it from that Blob. Read may not run past the Blob's end.
boost::shared_ptr<IMessageData> read_compact(unsigned char type, const std::string& hex) {
  const auto bytes = from_hex(hex);
  const boost::shared_ptr<Blob> header = Blob::Create(bytes->size(), BlobInitMode_AsIs, g_pool);
  if (!bytes->empty()) std::memcpy(header->GetData(), bytes->data(), bytes->size());
  CSerializationStream in(header);
  const boost::shared_ptr<IMessageData> item = CGenericMessage::CreateDataItemByType(type, g_pool);
  item->Read(in);
  return item;
}

// Same as read_compact, but reads from an in-memory binary stream.
boost::shared_ptr<IMessageData> read_stream(unsigned char type, const std::string& hex) {
  memory_stream_t memory(from_hex(hex));
  const boost::shared_ptr<IMessageData> item = CGenericMessage::CreateDataItemByType(type, g_pool);
  item->Read(memory.stream);
  return item;
}

// Bytes 00 to 0F in order. The Guid case shows that the compact form writes the first 4, the next
// 2 and the next 2 bytes reversed, while the text prints them in order.
GUID rfc_guid_00_to_0f() {
  GUID guid;
  for (int i = 0; i < 16; ++i) guid.bytes[i] = static_cast<unsigned char>(i);
  return guid;
}

// Returned as IMessageData so it fits the Case table directly.
boost::shared_ptr<IMessageData> blob_of(const std::string& hex) {
  const auto bytes = from_hex(hex);
  const boost::shared_ptr<Blob> blob = Blob::Create(bytes->size(), BlobInitMode_AsIs, g_pool);
  if (!bytes->empty()) std::memcpy(blob->GetData(), bytes->data(), bytes->size());
  return blob;
}

// Every type: the same bytes in the compact form and on the stream, read back from both to the same
// value. The bytes are those of a little-endian host (x86-64); `long` is 64 bits, `wchar_t` 32.
TEST(MessageData, EachTypeWritesItsFormAndReadsItBack) {
  ASSERT_TRUE(message_test::little_endian());
  struct Case {
    boost::shared_ptr<IMessageData> item;
    std::string hex;
    std::string text;
  };
  // Numbers are little-endian, and Strings and Blobs start with a 4-byte count. WString writes
  // 16-bit units (é as E9 00) while its text shows UTF-8. Boolean is one byte, and Time prints all
  // 16 hex digits.
  const Case cases[] = {
      {blob_of("AA BB CC"), "03 00 00 00 AA BB CC", "(Blob) Length = 3, Capacity = 3"},
      {blob_of(""), "00 00 00 00", "(Blob) Length = 0, Capacity = 0"},
      {boost::make_shared<Int8>(static_cast<char>(-5)), "FB", "(Int8) -5"},
      {boost::make_shared<UInt8>(static_cast<unsigned char>(200)), "C8", "(UInt8) 200"},
      {boost::make_shared<Int16>(static_cast<short>(-2)), "FE FF", "(Int16) -2"},
      {boost::make_shared<UInt16>(static_cast<unsigned short>(0x1234)), "34 12", "(UInt16) 4660"},
      {boost::make_shared<Int32>(-1), "FF FF FF FF", "(Int32) -1"},
      {boost::make_shared<UInt32>(5u), "05 00 00 00", "(UInt32) 5"},
      {boost::make_shared<Int64>(-2L), "FE FF FF FF FF FF FF FF", "(Int64) -2"},
      {boost::make_shared<UInt64>(1UL), "01 00 00 00 00 00 00 00", "(UInt64) 1"},
      {boost::make_shared<Float32>(1.5f), "00 00 C0 3F", "(Float32) 1.500000"},
      {boost::make_shared<Float64>(0.25), "00 00 00 00 00 00 D0 3F", "(Float64) 0.25000000000000"},
      {String::Create("ab"), "02 00 00 00 61 62", "(String) \"ab\""},
      {String::Create(""), "00 00 00 00", "(String) \"\""},
      {WString::Create(L"a\u00e9"), "02 00 00 00 61 00 E9 00", "(WString) \"a\xC3\xA9\""},
      {WString::Create(L""), "00 00 00 00", "(WString) \"\""},
      {Guid::Create(rfc_guid_00_to_0f()), "03 02 01 00 05 04 07 06 08 09 0A 0B 0C 0D 0E 0F",
       "(Guid) {00010203-0405-0607-0809-0a0b0c0d0e0f}"},
      {boost::make_shared<Boolean>(true), "01", "(Boolean) true"},
      {boost::make_shared<Boolean>(false), "00", "(Boolean) false"},
      {boost::make_shared<Time>(0x0102030405060708UL), "08 07 06 05 04 03 02 01", "(Time) 0102030405060708"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, c.item->ToString());
    EXPECT_EQ(from_hex(c.hex)->size(), c.item->GetSerializedSize());
    EXPECT_EQ(c.hex, stream_form(*c.item));
    EXPECT_EQ(c.hex, compact_form(*c.item));
    // GetType drives re-creation, so each item's type code must map back to its own class.
    const auto from_compact = read_compact(c.item->GetType(), c.hex);
    const auto from_stream = read_stream(c.item->GetType(), c.hex);
    EXPECT_EQ(c.text, from_compact->ToString());
    EXPECT_EQ(c.text, from_stream->ToString());
    // Writing the stream-read item in compact form checks both paths against each other.
    EXPECT_EQ(c.hex, compact_form(*from_stream));
  }
}

TEST(MessageData, FormsThatDoNotRoundTrip) {
  ASSERT_TRUE(message_test::little_endian());
  // A character above U+FFFF keeps only its low 16 bits.
  EXPECT_EQ("01 00 00 00 00 F6", compact_form(WString(L"\U0001F600")));
  EXPECT_EQ(L"\uF600",
            boost::static_pointer_cast<WString>(read_compact(MessageDataType_WString, "01 00 00 00 00 F6"))
                ->GetValue());
  // Any non-zero byte is true, written back as 1.
  for (const auto& read :
       {read_compact(MessageDataType_Boolean, "02"), read_stream(MessageDataType_Boolean, "02")}) {
    EXPECT_TRUE(boost::static_pointer_cast<Boolean>(read)->GetValue());
    EXPECT_EQ("01", compact_form(*read));
  }
  // A Blob of length 0 reads back without a buffer.
  const auto empty = boost::static_pointer_cast<Blob>(read_stream(MessageDataType_Blob, "00 00 00 00"));
  // Length 0 reads back with a null data pointer and capacity 0, so code handling an empty Blob
  // must not expect a buffer.
  EXPECT_EQ(nullptr, empty->GetData());
  EXPECT_EQ(0u, empty->GetCapacity());
}

TEST(MessageData, DefaultTexts) {
  // Default Time and Guid values are all zeros. Int8 prints its number, so 'A' shows as 65.
  EXPECT_EQ("(Time) 0000000000000000", Time().ToString());
  EXPECT_EQ("(Guid) {00000000-0000-0000-0000-000000000000}", Guid().ToString());
  EXPECT_EQ("(Int8) 65", Int8('A').ToString());
}

TEST(MessageData, ReadFailuresInTheHeader) {
  struct Case {
    const char* name;
    unsigned char type;
    std::string hex;
    std::string what;
  };
  const std::string not_enough = "CSerializationStream::Read(): Failed to read from buffer, not enough data";
  // In "Blob longer than the header", the count FF FF FF 7F has one byte behind it, and the
  // failure is the header running short, not a Blob size limit. In "cut value", UInt32 needs 4
  // bytes but gets 2.
  const Case cases[] = {
      {"negative String length", MessageDataType_String, "FF FF FF FF",
       "String::Read(): Failed to read string with negative length"},
      {"negative WString count", MessageDataType_WString, "FF FF FF FF",
       "WString::Read(): Failed to read string with negative length"},
      {"String longer than the header", MessageDataType_String, "64 00 00 00 61 62", not_enough},
      {"WString units past the end", MessageDataType_WString, "02 00 00 00 61 00", not_enough},
      {"Blob longer than the header", MessageDataType_Blob, "FF FF FF 7F 61", not_enough},
      {"cut value", MessageDataType_UInt32, "01 02", not_enough},
      {"cut Guid", MessageDataType_Guid, "00 01 02 03", not_enough},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.what, what_of([&] { read_compact(c.type, c.hex); })) << c.name;
  }
}

TEST(MessageData, AFailedReadKeepsTheOldStringValue) {
  const boost::shared_ptr<Blob> header = Blob::Create(6, BlobInitMode_AsIs, g_pool);
  // The declared length is 5 with only "xy" after it.
  std::memcpy(header->GetData(), "\x05\x00\x00\x00xy", 6);
  CSerializationStream in(header);
  String text("old");
  EXPECT_THROW(text.Read(in), exc::runtime_exc_t);
  // The throw leaves the old value, so a failed Read does not alter the String.
  EXPECT_EQ("old", text.GetValue());
}

TEST(SerializationStream, RefusesTransfersPastTheEndBeforeCopying) {
  const boost::shared_ptr<Blob> empty = Blob::Create(g_pool);
  CSerializationStream on_empty(empty);
  char byte = 'x';
  // Zero-length transfers on an empty Blob succeed; only a transfer of at least one byte past the
  // end throws.
  on_empty.Write(&byte, 0);
  on_empty.Read(&byte, 0);
  EXPECT_EQ("CSerializationStream::Write(): Failed to write into buffer, not enough space",
            what_of([&] { on_empty.Write(&byte, 1); }));
  EXPECT_EQ("CSerializationStream::Read(): Failed to read from buffer, not enough data",
            what_of([&] { on_empty.Read(&byte, 1); }));

  const boost::shared_ptr<Blob> two = Blob::Create(2, BlobInitMode_Zero, g_pool);
  CSerializationStream out(two);
  // The bounds check covers the whole 3-byte transfer before any byte is copied, so the first byte
  // of the 2-byte Blob stays zero.
  EXPECT_THROW(out.Write("abc", 3), exc::runtime_exc_t);
  EXPECT_EQ(0, static_cast<const char*>(two->GetData())[0]) << "a refused write copies nothing";
  EXPECT_EQ("CSerializationStream::CSerializationStream(): Incorrect parameter <data: {null}>",
            what_of([] { CSerializationStream none((boost::shared_ptr<Blob>())); }));
}

TEST(Blob, SizesAtAndAboveTheMaximumAreRefused) {
  const boost::shared_ptr<Blob> blob = Blob::Create(4, BlobInitMode_Zero, g_pool);
  // A size equal to the maximum is refused, not only a larger one. The failed Resize leaves length
  // and capacity at 4.
  EXPECT_EQ("Failed to resize buffer. Max blob size: [2147483643], New blob size: [2147483643]",
            first_message_of([&] { blob->Resize(2147483643); }));
  EXPECT_EQ(4u, blob->GetLength());
  EXPECT_EQ(4u, blob->GetCapacity());
  EXPECT_EQ("Failed to reserve buffer. Max blob size: [2147483643], Reserve size: [4294967296]",
            first_message_of([&] { blob->Reserve(4294967296); }));
  EXPECT_EQ("Failed to create blob. Max blob size: [2147483643], New blob size: [2147483643]",
            first_message_of([] { Blob::Create(2147483643, BlobInitMode_Zero, g_pool); }));
  // Creation at the limit throws a COskelInternalError, whose first message is checked above.
  EXPECT_THROW(Blob::Create(2147483643, BlobInitMode_Zero, g_pool), exc::COskelInternalError);
  EXPECT_EQ("boost::shared_ptr<io::block::bufs_pool_t> is null", first_message_of([] {
              Blob::Create(4, BlobInitMode_Zero, boost::shared_ptr<io::block::bufs_pool_t>());
            }));
}

TEST(Blob, ResizeKeepsTheBufferAndDetachTrimsIt) {
  const boost::shared_ptr<Blob> blob = Blob::Create(8, BlobInitMode_Zero, g_pool);
  const void* data = blob->GetData();
  // Shrinking changes only the length: capacity stays 8 and the buffer address is unchanged.
  blob->Resize(3);
  EXPECT_EQ(3u, blob->GetLength());
  EXPECT_EQ(8u, blob->GetCapacity());
  EXPECT_EQ(data, blob->GetData());
  blob->Reserve(16);
  EXPECT_EQ(3u, blob->GetLength());
  EXPECT_LE(16u, blob->GetCapacity());

  // DetachBuffer hands over the buffer trimmed to the length, 3 rather than 8. It leaves the Blob
  // empty with a null data pointer, and a second call returns null.
  const boost::shared_ptr<io::block::CPooledBuf> detached = blob->DetachBuffer();
  ASSERT_TRUE(detached);
  EXPECT_EQ(3u, detached->size());
  EXPECT_EQ(0u, blob->GetLength());
  EXPECT_EQ(nullptr, blob->GetData());
  EXPECT_FALSE(blob->DetachBuffer());

  // A detached Blob can be resized again, and Resize(0) leaves a null data pointer.
  blob->Resize(5);
  EXPECT_EQ(5u, blob->GetLength());
  blob->Resize(0);
  EXPECT_EQ(nullptr, blob->GetData());
}

TEST(MessageData, CreateDataItemByType) {
  // Codes 1 through 16 each create an item reporting that same code. Code 1 is a Blob created with
  // length 0.
  for (unsigned char type = 1; type <= 16; ++type) {
    EXPECT_EQ(type, CGenericMessage::CreateDataItemByType(type, g_pool)->GetType());
  }
  EXPECT_EQ(0u,
            boost::static_pointer_cast<Blob>(CGenericMessage::CreateDataItemByType(1, g_pool))->GetLength());
  EXPECT_EQ(
      "CGenericMessage::CreateDataItemByType: Failed to create message data item. Unknown type specified "
      "'17'.",
      first_message_of([] { CGenericMessage::CreateDataItemByType(17, g_pool); }));
  // Codes 17 and 0 fail with different messages: 17 is an unknown type, while 0 has no creator.
  EXPECT_EQ("CGenericMessage::CreateDataItemByType: Failed to find a creator for message data item type '0'",
            first_message_of([] { CGenericMessage::CreateDataItemByType(0, g_pool); }));
}

}  // namespace
