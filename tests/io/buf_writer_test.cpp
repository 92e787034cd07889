/*
 * Checks that cnt::CBufWriter lays values end to end in host order: four bytes for an int32, one
 * byte per bool, and a four-byte length before each string's bytes. It also checks that GetBuffer
 * hands out a snapshot that later writes leave alone.
 */
#include "io/buf_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Host-order bytes of an int32, used to build expected buffers.
std::vector<char> host_int32(int32_t value) {
  const auto* p = reinterpret_cast<const char*>(&value);
  return std::vector<char>(p, p + sizeof value);
}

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
  // The snapshot kept its size while the writer's own buffer grew by one byte.
  EXPECT_EQ(expected.size(), buffer->size());
  EXPECT_EQ(expected.size() + 1, writer.GetBuffer()->size());
}

TEST(BufWriter, WritesLongTextsAcrossGrowthSteps) {
  // A text just over 1 MiB followed by an int, to check that the length, the text and the trailing
  // value each land at their offsets.
  const std::string text(1048577, 'x');
  cnt::CBufWriter writer;
  writer.WriteString(text);
  writer.WriteInt32(7);
  const auto buffer = writer.GetBuffer();
  ASSERT_EQ(4 + text.size() + 4, buffer->size());
  EXPECT_EQ(text, std::string(buffer->data() + 4, text.size()));
  EXPECT_EQ(host_int32(7), std::vector<char>(buffer->end() - 4, buffer->end()));
}

}  // namespace
