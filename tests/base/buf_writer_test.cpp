/*
 * Tests for CBufWriter, which appends values at a write position inside a backing array that grows
 * in whole mebibytes. GetBuffer returns a separate array holding only the bytes written so far.
 * GetArray and GetSharedArray expose the full backing array. A length prefix can be reserved
 * before its content is written and filled in afterwards. Clone, Append, Reset and Clear differ in
 * what they keep of the position, the backing array and the attached buffers, which
 * WriteAttachedBuffers sends to an IBufSink.
 */
#include "base/buf_writer.h"
#include "support/what_of.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<char> host_int32(int32_t value) {
  const auto* p = reinterpret_cast<const char*>(&value);
  return std::vector<char>(p, p + sizeof value);
}

// The expected buffer is 17 bytes: 4 for -2, one each for the two bools, then 4 + 3 for "abc" and
// 4 for the empty string's zero length.
TEST(BufWriter, AppendsValuesInHostOrderAndCopiesExactlyTheWrittenBytes) {
  cnt::CBufWriter writer;
  EXPECT_TRUE(writer.GetBuffer()->empty());

  writer.WriteInt32(-2);
  writer.WriteBool(true);
  writer.WriteBool(false);
  writer.WriteString("abc");
  writer.WriteString("");

  std::vector<char> expected = host_int32(-2);
  expected.push_back(1);
  expected.push_back(0);
  for (const auto& piece : {host_int32(3), std::vector<char>{'a', 'b', 'c'}, host_int32(0)}) {
    expected.insert(expected.end(), piece.begin(), piece.end());
  }
  const auto buffer = writer.GetBuffer();
  EXPECT_EQ(expected, std::vector<char>(buffer->begin(), buffer->end()));

  // The copy is the caller's: later writes do not reach it.
  writer.WriteBool(true);
  EXPECT_EQ(expected.size(), buffer->size());
  EXPECT_EQ(expected.size() + 1, writer.GetBuffer()->size());
}

TEST(BufWriter, WritesLongTextsAcrossGrowthSteps) {
  // One byte more than the first mebibyte step, so the text cannot fit before the array grows.
  const std::string text(1048577, 'x');
  cnt::CBufWriter writer;
  writer.WriteString(text);
  writer.WriteInt32(7);
  const auto buffer = writer.GetBuffer();
  ASSERT_EQ(4 + text.size() + 4, buffer->size());
  EXPECT_EQ(text, std::string(buffer->data() + 4, text.size()));
  EXPECT_EQ(host_int32(7), std::vector<char>(buffer->end() - 4, buffer->end()));
}

std::string text_of(const boost::shared_ptr<cnt::array_t<char>>& array) {
  return std::string(array->begin(), array->end());
}

TEST(BufWriter, GrowsInWholeMebibytesAndCutsOnlyTheCopy) {
  cnt::CBufWriter writer;
  writer.WriteInt32(1);
  EXPECT_EQ(std::string("\x01\0\0\0", 4), text_of(writer.GetBuffer()));
  // The backing array is one whole mebibyte after a 4-byte write, while GetBuffer holds only the 4
  // written bytes.
  EXPECT_EQ(1048576u, writer.GetArray()->size());
  EXPECT_EQ(4u, writer.GetPosition());

  cnt::CBufWriter large;
  const std::vector<char> bytes(1048577, 'x');
  large.Write(bytes.data(), bytes.size());
  // 1048577 bytes round up to the next whole mebibyte, 2097152.
  EXPECT_EQ(2097152u, large.GetSharedArray()->size());
  EXPECT_EQ(1048577u, large.GetBuffer()->size());
}

TEST(BufWriter, WritesIntegersTextsAndBlobsInHostOrder) {
  cnt::CBufWriter writer;
  writer.WriteString("abc");
  writer.WriteInt64(-2);
  writer.WriteUInt64(0x0102030405060708ULL);
  writer.WriteBinary(2, "\0z");
  // 29 bytes are 7 for the string, 8 for each 64-bit value and 6 for the blob. The expected bytes
  // put the lowest byte first, so they assume a little-endian host.
  EXPECT_EQ(std::string("\x03\0\0\0abc"
                        "\xfe\xff\xff\xff\xff\xff\xff\xff"
                        "\x08\x07\x06\x05\x04\x03\x02\x01"
                        "\x02\0\0\0\0z",
                        29),
            text_of(writer.GetBuffer()));
}

TEST(BufWriter, LengthsBeyond32BitsAreRefusedBeforeWriting) {
  cnt::CBufWriter writer;
  const std::string text = what_of([&] { writer.WriteBinary(4294967296ULL, "x"); });
  // 2^32 does not fit the 4-byte length field, and the refusal comes before anything is written,
  // so the position stays 0. Only the first line of the message is compared.
  EXPECT_EQ("Unable to cast value from [m] to [j]. Value: [4294967296]", text.substr(0, text.find('\n')));
  EXPECT_EQ(0u, writer.GetPosition());
}

TEST(BufWriter, LengthPrefixIsFilledInAfterTheContent) {
  cnt::CBufWriter writer(16);
  char* content = writer.BeginLengthPrefix();
  // The content pointer lies just past the 4-byte slot reserved for the length, and the position
  // does not move until EndLengthPrefix.
  EXPECT_EQ(writer.GetArray()->data() + 4, content);
  EXPECT_EQ(0u, writer.GetPosition());
  std::memcpy(content, "abc", 3);
  writer.EndLengthPrefix(3);
  // EndLengthPrefix writes 3 into the slot and advances the position by 4 + 3 = 7.
  EXPECT_EQ(7u, writer.GetPosition());
  EXPECT_EQ(std::string("\x03\0\0\0abc", 7), text_of(writer.GetBuffer()));
  EXPECT_EQ(16u, writer.GetArray()->size());
}

TEST(BufWriter, LengthPrefixGrowsTheOutputButRefusesContentBeyondIt) {
  cnt::CBufWriter writer;
  // The 1 MiB backing array is first allocated by the later BeginLengthPrefix.
  writer.EndLengthPrefix(5);  // nothing reserved: nothing happens
  EXPECT_EQ(0u, writer.GetPosition());

  writer.WriteInt32(9);
  writer.BeginLengthPrefix();
  EXPECT_EQ(1048576u, writer.GetArray()->size());
  // After the Int32 the position is 4, so the content starts at 8 and at most 1048576 - 8 =
  // 1048568 bytes fit. One more is refused, and the position stays at 4.
  EXPECT_EQ(
      "Failed to end length prefix: the length '1048569' at offset '4' reaches beyond the output buffer "
      "(buffer "
      "size '1048576', position '4').",
      what_of([&] { writer.EndLengthPrefix(1048569); }));
  EXPECT_EQ(4u, writer.GetPosition());
  writer.EndLengthPrefix(1048568);
  // 4 + 4 + 1048568 = 1048576, which exactly fills the backing array.
  EXPECT_EQ(1048576u, writer.GetPosition());
}

TEST(BufWriter, ClearResetCloneAndAppend) {
  auto attached = boost::make_shared<cnt::array_t<char>>(3, 'a');
  cnt::CBufWriter writer;
  writer.AttachBuffer(attached);
  writer.WriteString("ab");

  // The clone takes the position and gets a backing array of its own, but it holds the same
  // attached buffer objects as the original.
  const auto clone = writer.Clone();
  EXPECT_EQ(writer.GetPosition(), clone->GetPosition());
  EXPECT_EQ(1048576u, clone->GetArray()->size());
  EXPECT_NE(writer.GetArray(), clone->GetArray());
  EXPECT_EQ(attached, clone->GetAttachedBuffers().at(0));

  cnt::CBufWriter combined;
  combined.WriteBool(true);
  combined.Append(writer);
  // Append copies only the other writer's written bytes, 6 of them, after the bool.
  EXPECT_EQ(std::string("\x01\x02\0\0\0ab", 7), text_of(combined.GetBuffer()));

  writer.Reset();
  // Reset rewinds the position and drops the attached buffers, but keeps the 1 MiB backing array.
  EXPECT_EQ(0u, writer.GetPosition());
  EXPECT_TRUE(writer.GetAttachedBuffers().empty());
  EXPECT_EQ(1048576u, writer.GetArray()->size());

  clone->Clear();
  // Clear empties the backing array but keeps the attached buffers, which is the reverse of what
  // Reset keeps and drops.
  EXPECT_EQ(0u, clone->GetPosition());
  EXPECT_TRUE(clone->GetArray()->empty());
  EXPECT_EQ(1u, clone->GetAttachedBuffers().size());
}

TEST(BufWriter, ReplaceBufferTakesOnlyAStrictlyLargerArray) {
  cnt::CBufWriter writer(16);
  writer.WriteString("ab");
  // A replacement must be larger than the current 16-byte array, so an equal or empty one is
  // refused. The accepted 32-byte one carries over the 6 written bytes.
  EXPECT_FALSE(writer.ReplaceBuffer(boost::make_shared<cnt::array_t<char>>(16)));
  EXPECT_FALSE(writer.ReplaceBuffer(boost::make_shared<cnt::array_t<char>>()));
  const auto larger = boost::make_shared<cnt::array_t<char>>(32);
  EXPECT_TRUE(writer.ReplaceBuffer(larger));
  EXPECT_EQ(larger, writer.GetSharedArray());
  EXPECT_EQ(std::string("\x02\0\0\0ab", 6), text_of(writer.GetBuffer()));
}

TEST(BufWriter, AttachedBuffersGoToTheSinkAsSizeThenBytes) {
  struct sink_t : cnt::IBufSink {
    void Write(const void* data, uint32_t size) override {
      calls.emplace_back(static_cast<const char*>(data), size);
    }
    std::vector<std::string> calls;
  } sink;
  cnt::CBufWriter writer;
  writer.AttachBuffer(boost::make_shared<cnt::array_t<char>>(2, 'x'));
  writer.AttachBuffer(boost::make_shared<cnt::array_t<char>>());
  writer.AttachBuffer(boost::make_shared<cnt::array_t<char>>(1, 'y'));
  writer.WriteAttachedBuffers(sink);
  // Each attached buffer becomes a 4-byte size call followed by a content call. The empty buffer
  // gets only its zero size.
  EXPECT_EQ((std::vector<std::string>{std::string("\x02\0\0\0", 4), "xx", std::string(4, '\0'),
                                      std::string("\x01\0\0\0", 4), "y"}),
            sink.calls);
}

}  // namespace
