/*
 * Tests the buffer reader. Reads of a 32-bit int, a 64-bit size and a file time that run past the
 * buffer end throw a message naming the type, the buffer size and, while bytes remain, the stream
 * pointer. A failed read leaves the position unchanged. Values are taken in host order from any
 * offset, and texts end at a zero byte or at the end of the buffer.
 */
#include "perf/buffer_read_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "perf/perf_test_support.h"
#include "support/what_of.h"

namespace {

// Shared tail of every end-of-buffer message; the buffer size follows it, then the stream pointer
// when the read did not start at the end.
const std::string kEnd = " from buffer : end of buffer read stream, buffer size '";

TEST(BufferReadStream, ShortReadsNameWhatTheyReadAndKeepThePosition) {
  struct row_t {
    const char* what;
    std::function<void(perf::CBufferReadStream&)> read;
  };
  const row_t rows[] = {
      {"int", [](perf::CBufferReadStream& s) { s.ReadInt32(); }},
      {"fsize", [](perf::CBufferReadStream& s) { s.ReadInt64(); }},
      {"filetime", [](perf::CBufferReadStream& s) { s.ReadFileTime(); }},
  };
  // Three bytes are too few for every row: an int needs four, and the other two need eight.
  const std::string three("\x01\x02\x03", 3);
  for (const row_t& row : rows) {
    SCOPED_TRACE(row.what);
    perf::CBufferReadStream stream(three.data(), three.size());
    EXPECT_EQ("Failed to read " + std::string(row.what) + kEnd + "3', stream pointer '0'.",
              what_of([&] { row.read(stream); }));
    // The first byte holds 1, so getting it back proves the throw left the position at 0.
    EXPECT_EQ(1, stream.ReadByte()) << "the failed read left the position";
    EXPECT_EQ("Failed to read " + std::string(row.what) + kEnd + "3', stream pointer '1'.",
              what_of([&] { row.read(stream); }));
    stream.ReadByte();
    stream.ReadByte();
    // At pointer 3, which equals the size, the message ends after the size and has no stream
    // pointer part.
    EXPECT_EQ("Failed to read " + std::string(row.what) + kEnd + "3'.", what_of([&] { row.read(stream); }));

    perf::CBufferReadStream empty(nullptr, 0);
    EXPECT_TRUE(empty.IsEnd());
    EXPECT_EQ("Failed to read " + std::string(row.what) + kEnd + "0'.", what_of([&] { row.read(empty); }));
  }
  perf::CBufferReadStream empty(nullptr, 0);
  EXPECT_EQ("Failed to read byte" + kEnd + "0'.", what_of([&] { empty.ReadByte(); }));
  // A text read on an empty buffer fails in a read the message names "int", not in a text read.
  EXPECT_EQ("Failed to read int" + kEnd + "0'.", what_of([&] { empty.ReadString(); }));
}

TEST(BufferReadStream, ValuesAreReadInHostOrderFromAnyOffset) {
  const std::string data = perf_test::bytes({9}) + perf_test::raw(int32_t(-7)) +
                           perf_test::raw(uint64_t(1) << 40) + perf_test::raw(uint64_t(0x0102030405060708));
  perf::CBufferReadStream stream(data.data(), data.size());
  EXPECT_EQ(9, stream.ReadByte());
  EXPECT_EQ(-7, stream.ReadInt32());
  EXPECT_EQ(uint64_t(1) << 40, stream.ReadInt64());
  EXPECT_EQ(0x0102030405060708u, stream.ReadFileTime().ticks());
  EXPECT_TRUE(stream.IsEnd());
}

TEST(BufferReadStream, TextsEndAtTheirZeroOrAtTheEndOfTheBuffer) {
  const std::string data("ab\0\0cd", 6);
  perf::CBufferReadStream stream(data.data(), data.size());
  EXPECT_EQ("ab", stream.ReadString());
  EXPECT_EQ("", stream.ReadString());
  EXPECT_FALSE(stream.IsEnd());
  EXPECT_EQ("cd", stream.ReadString());
  EXPECT_TRUE(stream.IsEnd());
  EXPECT_EQ("Failed to read int" + kEnd + "6'.", what_of([&] { stream.ReadString(); }));

  const std::string two = "ab";
  perf::CBufferReadStream letters(two.data(), two.size());
  EXPECT_EQ("ab", letters.ReadString());
  EXPECT_TRUE(letters.IsEnd());
  EXPECT_EQ("Failed to read int" + kEnd + "2'.", what_of([&] { letters.ReadString(); }));
}

}  // namespace
