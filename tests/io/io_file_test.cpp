/*
 * Tests for IIoFile's whole-file helpers, which work through the overridable GetSize, Read and
 * Write. recording_file_t serves content from memory, records the size of every Read and Write,
 * and can shrink itself right after reporting its size. growing_file_t reports a fixed size but
 * fills every read completely. Together they drive both cases where a file changes while it is
 * being read.
 */
#include "io/io_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exc/exc_base.h"

namespace {

// An in-memory file that records the size of every Write and Read call. `shrink_to` makes the content
// shorter after GetSize has answered, as a file truncated by someone else would be.
class recording_file_t : public IIoFile {
 public:
  explicit recording_file_t(std::string content = std::string()) : content_(std::move(content)) {}

  const std::string& GetPath() const override { return path_; }
  uint64_t GetSize() const override {
    const uint64_t size = content_.size();
    // content_ is mutable so this const query can shrink it. The size returned is the one from
    // before the shrink.
    if (shrink_to_ != std::string::npos) content_.resize(shrink_to_);
    return size;
  }
  void Write(size_t size, const void* data) override {
    writes.push_back(size);
    content_.append(static_cast<const char*>(data), size);
  }
  size_t Read(void* buffer, size_t size) override {
    reads.push_back(size);
    const size_t count = std::min(size, content_.size() - position_);
    std::memcpy(buffer, content_.data() + position_, count);
    position_ += count;
    return count;
  }

  const std::string& content() const { return content_; }
  void shrink_after_size_query(size_t size) { shrink_to_ = size; }

  std::vector<size_t> writes;
  std::vector<size_t> reads;

 private:
  std::string path_ = "/mem/file";
  mutable std::string content_;
  size_t position_ = 0;
  size_t shrink_to_ = std::string::npos;
};

TEST(IIoFileWriteAllFile, WritesInChunksOfAtMost1024Bytes) {
  recording_file_t file;
  const std::string text(2500, 'w');
  file.WriteAllFile(text);
  // 2500 bytes split as 1024 + 1024 + 452.
  EXPECT_EQ((std::vector<size_t>{1024, 1024, 452}), file.writes);
  EXPECT_EQ(text, file.content());
}

TEST(IIoFileReadAllFile, BufferSmallerThanFileFailsBeforeAnyRead) {
  recording_file_t file(std::string(100, 'r'));
  char buffer[50];
  try {
    file.ReadAllFile(buffer, sizeof(buffer), false);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ(
        "Size of buffer [50] less than file size [100]\n"
        "--tr:IIoFile: Failed to read all file into buffer.",
        e.what());
  }
  // The check uses GetSize alone, so a too-small buffer throws before any Read, with a trace line
  // added on the way out.
  EXPECT_TRUE(file.reads.empty());
}

TEST(IIoFileReadAllFile, ZeroTailClearsTheRestOfTheBuffer) {
  recording_file_t file(std::string(3000, 'r'));
  std::vector<char> buffer(4096, 'x');
  EXPECT_EQ(3000u, file.ReadAllFile(buffer.data(), buffer.size(), true));
  EXPECT_EQ(std::string(3000, 'r'), std::string(buffer.data(), 3000));
  // The last argument set to true zeroes the 1096 bytes after the data, 4096 minus 3000.
  EXPECT_EQ(std::string(1096, '\0'), std::string(buffer.data() + 3000, 1096));
}

TEST(IIoFileReadAllFile, EmptyFile) {
  recording_file_t file;
  std::vector<char> buffer(8, 'x');
  EXPECT_EQ(0u, file.ReadAllFile(buffer.data(), buffer.size(), true));
  EXPECT_EQ(std::string(8, '\0'), std::string(buffer.begin(), buffer.end()));
  std::string text = "old";
  // The string overload replaces any existing content, so "old" becomes empty.
  file.ReadAllFile(text);
  EXPECT_EQ("", text);
}

TEST(IIoFileReadAllFile, FileThatShrankLeavesZeroCharacters) {
  recording_file_t file("0123456789");
  file.shrink_after_size_query(6);
  std::string text;
  file.ReadAllFile(text);
  // The string is sized from GetSize, 10, but only 6 bytes remain. The last four stay zero instead
  // of causing a failure.
  EXPECT_EQ(std::string("012345\0\0\0\0", 10), text);
}

// A file that keeps growing while it is read.
class growing_file_t : public recording_file_t {
 public:
  // A size of 10 with reads that never run short makes the first read's count exceed the reported
  // size.
  uint64_t GetSize() const override { return 10; }
  size_t Read(void* buffer, size_t size) override {
    std::memset(buffer, 'g', size);
    return size;
  }
};

TEST(IIoFileReadAllFile, FileThatGrewPastTheBufferFails) {
  growing_file_t file;
  std::string text;
  try {
    file.ReadAllFile(text);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    // The first read returns 1024 bytes, already more than the 10 reported. The buffer and string
    // layers each add their own trace line.
    EXPECT_STREQ(
        "The size of the data read [1024] has exceeded the buffer size [10]\n"
        "--tr:IIoFile: Failed to read all file into buffer.\n"
        "--tr:IIoFile: Failed to read all file into string.",
        e.what());
  }
}

}  // namespace
