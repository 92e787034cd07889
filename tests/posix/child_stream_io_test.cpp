/*
 * Tests the stream helpers in posix/child_stream_io against CScriptedDev, an in-memory io_dev_t
 * that caps how much each read hands out and each write takes. The caps make ReadLine and
 * ReadIntoBuffer see input in pieces and make WriteBytes and WriteBuffer meet short writes. The
 * tests check how each helper loops over partial transfers and what it reports when the device
 * yields or takes nothing.
 */
#include "posix/child_stream_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Hands out its text in reads of at most `chunk` bytes; takes at most `accept` bytes per write.
class CScriptedDev : public io::io_dev_t {
 public:
  explicit CScriptedDev(std::string input = "", size_t chunk = 1000, size_t accept = 1000)
      : m_input(std::move(input)), m_chunk(chunk), m_accept(accept) {}

  size_t read(void* buffer, size_t size) override {
    // Once m_position reaches the end, count is 0, which the helpers treat as end of input; with
    // "12345" and m_chunk 3 the reads give 3, then 2, then 0.
    const size_t count = std::min({size, m_chunk, m_input.size() - m_position});
    std::memcpy(buffer, m_input.data() + m_position, count);
    m_position += count;
    return count;
  }
  size_t write(const void* data, size_t size) override {
    // An m_accept of 0 makes every write take nothing, standing for a device that has stopped.
    const size_t count = std::min(size, m_accept);
    written.append(static_cast<const char*>(data), count);
    return count;
  }

  std::string written;

 private:
  std::string m_input;
  size_t m_position = 0;
  size_t m_chunk;
  size_t m_accept;
};

class CVectorBuffer : public buffers::IDataBuffer {
 public:
  explicit CVectorBuffer(size_t size) : bytes(size) {}
  const void* data() const override { return bytes.data(); }
  void* data() override { return bytes.data(); }
  size_t size() const override { return bytes.size(); }
  void resize(size_t size) override { bytes.resize(size); }
  std::vector<char> bytes;
};

TEST(ChildStreamIo, ReadLineSplitsAtLineFeedsAndNulsAndDropsCarriageReturns) {
  // The explicit length 14 keeps both the embedded NUL and the literal's closing NUL, so "g" is
  // ended by that last NUL. The fourth call meets the empty line between the two line feeds and is
  // expected to return false.
  CScriptedDev device(std::string("ab\r\ncd\0ef\n\n\rg", 14));
  std::vector<std::string> lines;
  std::vector<bool> results;
  // Starting from "stale" shows that each call replaces the line instead of appending to it.
  std::string line = "stale";
  for (int i = 0; i < 6; ++i) {
    results.push_back(posix::ReadLine(device, line));
    lines.push_back(line);
  }
  EXPECT_EQ((std::vector<bool>{true, true, true, false, true, false}), results);
  EXPECT_EQ((std::vector<std::string>{"ab", "cd", "ef", "", "g", ""}), lines);
}

TEST(ChildStreamIo, ReadIntoBufferShrinksTheBufferToWhatCame) {
  CScriptedDev device("12345", 3);
  CVectorBuffer buffer(8);
  EXPECT_TRUE(posix::ReadIntoBuffer(device, buffer));
  EXPECT_EQ("123", std::string(buffer.bytes.begin(), buffer.bytes.end()));
  CVectorBuffer exact(2);
  EXPECT_TRUE(posix::ReadIntoBuffer(device, exact));
  EXPECT_EQ("45", std::string(exact.bytes.begin(), exact.bytes.end()));
  CVectorBuffer empty(4);
  EXPECT_FALSE(posix::ReadIntoBuffer(device, empty));
  EXPECT_EQ(0u, empty.size());
}

TEST(ChildStreamIo, WritesGoOnUntilEveryByteIsTakenOrTheDeviceStops) {
  CScriptedDev partial("", 0, 2);
  EXPECT_TRUE(posix::WriteBytes(partial, "hello", 5));
  EXPECT_EQ("hello", partial.written);

  CVectorBuffer buffer(3);
  std::memcpy(buffer.data(), "xyz", 3);
  CScriptedDev device;
  EXPECT_TRUE(posix::WriteBuffer(device, buffer));
  EXPECT_EQ("xyz", device.written);

  CScriptedDev full("", 0, 0);
  EXPECT_FALSE(posix::WriteBytes(full, "a", 1));
  EXPECT_TRUE(posix::WriteBytes(full, "", 0));
}

}  // namespace
