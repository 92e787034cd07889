/*
 * Tests that a class built on exc::CExc keeps its own type and extra fields when cloned, thrown
 * again, or serialized and read back. CCountedExc carries one int32 through serialize_fields and
 * deserialize_fields. The tests check that this field travels in a length-prefixed block after the
 * base payload.
 */
#include "io/typed_exc.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/buf_reader.h"
#include "base/buf_writer.h"
#include "io/binary_stream.h"

namespace {

// An exception class that carries one field through its payload.
class CCountedExc : public exc::CExc<CCountedExc> {
 public:
  // count defaults to 0, so an object made from a message alone can serve as the target of
  // deserialize.
  explicit CCountedExc(const std::string& message, std::int32_t count = 0) : CExc(message), m_count(count) {}

  void serialize_fields(io::binary_stream_tt& stream) const override { stream << m_count; }
  void deserialize_fields(io::binary_stream_tt& stream) override { stream >> m_count; }

  std::int32_t m_count;
};

TEST(TypedExc, CloneAndThrownCopyKeepTheClassAndItsFields) {
  CCountedExc counted("counted", 7);
  counted.add_trace("context");
  // clone() returns a base pointer, and the dynamic_cast proves the copy is still a CCountedExc.
  // The trace added before cloning appears in what() after a "\n--tr:" separator.
  const boost::shared_ptr<exc::exc_base_t> clone = counted.clone();
  const CCountedExc* typed = dynamic_cast<const CCountedExc*>(clone.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->m_count, 7);
  EXPECT_STREQ(typed->what(), "counted\n--tr:context");
  // The catch clause names the derived type, so the field check runs only if throw_copy throws a
  // CCountedExc.
  try {
    clone->throw_copy();
  } catch (const CCountedExc& e) {
    EXPECT_EQ(e.m_count, 7);
  }
}

TEST(TypedExc, FieldsTravelInABlockBehindTheBasePayload) {
  // 0x01020304 has four distinct bytes, so a field with reordered bytes would not compare equal.
  const CCountedExc counted("counted", 0x01020304);
  cnt::CBufWriter writer;
  counted.serialize(writer);
  const boost::shared_ptr<cnt::array_t<char>> bytes = writer.GetBuffer();

  // The block: a uint32 count of 4, then the field's bytes, both in host byte order.
  ASSERT_GE(bytes->size(), 8u);
  std::uint32_t count = 0;
  std::int32_t field = 0;
  std::memcpy(&count, bytes->data() + bytes->size() - 8, 4);
  std::memcpy(&field, bytes->data() + bytes->size() - 4, 4);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(field, 0x01020304);

  // The target starts with a different message. After deserialize, both the message and the field
  // come from the bytes.
  CCountedExc read("other");
  cnt::CBufReader reader(bytes);
  read.deserialize(reader);
  EXPECT_STREQ(read.what(), "counted");
  EXPECT_EQ(read.m_count, 0x01020304);
}

}  // namespace
