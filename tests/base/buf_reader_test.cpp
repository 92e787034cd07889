/*
 * Tests for CBufReader, which reads values in the layout CBufWriter produces. Integers are
 * fixed-size in host byte order, a bool takes one byte, and strings and blobs are a 4-byte length
 * followed by their bytes. Each read moves an offset forward. A failure throws exc::runtime_exc_t
 * whose text is the low-level message, then a "--tr:" line naming the step. Lengths above
 * 524288000 are refused before the bytes left are checked. Attached buffers come from an
 * IBufSource with separate timeouts for lengths and contents. They are sized through an
 * IBufAllocator and handed out in arrival order by ReadBufferPtr.
 */
#include "base/buf_reader.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/buf_writer.h"
#include "exc/runtime_exc.h"
#include "support/what_of.h"

namespace {

// Joins the pieces into one shared array so that tests can hand-build input, including malformed
// input, byte by byte.
boost::shared_ptr<cnt::array_t<char>> bytes(std::initializer_list<std::vector<char>> pieces) {
  auto array = boost::make_shared<cnt::array_t<char>>();
  for (const auto& piece : pieces) array->insert(array->end(), piece.begin(), piece.end());
  return array;
}

// Copies the value's own bytes in host order, which is the order the reader decodes lengths in.
std::vector<char> host_uint32(uint32_t value) {
  const auto* p = reinterpret_cast<const char*>(&value);
  return std::vector<char>(p, p + sizeof value);
}

TEST(BufReader, ReadsBackWhatTheWriterWrote) {
  cnt::CBufWriter writer;
  writer.WriteInt32(-123456);
  writer.WriteBool(true);
  writer.WriteString("abc");
  writer.WriteBool(false);
  writer.WriteString("");

  cnt::CBufReader reader(writer.GetBuffer());
  EXPECT_EQ(-123456, reader.ReadInt32());
  EXPECT_TRUE(reader.ReadBool());
  EXPECT_EQ("abc", reader.ReadString());
  EXPECT_FALSE(reader.ReadBool());
  EXPECT_EQ("", reader.ReadString());
}

TEST(BufReader, AnyNonZeroByteIsTrueAndTextsEndAtTheirFirstNul) {
  // The first byte is 2 and must read as true. The length 4 covers "ab\0c", and the trailing 'x'
  // is the probe that follows.
  cnt::CBufReader reader(bytes({{'\x02'}, host_uint32(4), {'a', 'b', '\0', 'c'}, {'x'}}));
  EXPECT_TRUE(reader.ReadBool());
  EXPECT_EQ("ab", reader.ReadString());
  // The whole stored length was consumed, not only the text up to the NUL.
  EXPECT_TRUE(reader.ReadBool());
}

TEST(BufReader, ReadingPastTheEndFailsAndKeepsTheOffset) {
  cnt::CBufReader reader(bytes({{'\x01', '\x02', '\x03'}}));
  EXPECT_EQ(
      "Out of the buffer, buffer size '3', struct size '4', buffer pointer '0'.\n"
      "--tr:Failed to extract integer value from buffer.",
      what_of<exc::runtime_exc_t>([&] { reader.ReadInt32(); }));
  // The failed 4-byte read left the offset at 0, so this reads the first byte, 1, as true.
  EXPECT_TRUE(reader.ReadBool());
}

TEST(BufReader, FailuresNameTheStepAndTheSizes) {
  struct Case {
    const char* name;
    boost::shared_ptr<cnt::array_t<char>> input;
    std::function<void(cnt::CBufReader&)> read;
    std::string expected;
  };
  // Each message gives the buffer size, the size requested and the offset where that read began.
  // In the "length above the bytes left" case, 6 bytes are 4 of length plus 2 of content, and the
  // content read starts at 4. A null buffer fails with its own message before any size check.
  const Case cases[] = {
      {"no buffer", nullptr, [](cnt::CBufReader& r) { r.ReadBool(); },
       "CBufReader buffer not initialized.\n--tr:Failed to extract boolean value from buffer."},
      {"empty buffer", bytes({}), [](cnt::CBufReader& r) { r.ReadBool(); },
       "Out of the buffer, buffer size '0', struct size '1', buffer pointer '0'.\n"
       "--tr:Failed to extract boolean value from buffer."},
      {"length above the maximum", bytes({host_uint32(524288001)}),
       [](cnt::CBufReader& r) { r.ReadString(); },
       "Invalid length of the string '524288001'.\n--tr:Failed to extract multi-byte string from buffer ."},
      {"largest length", bytes({host_uint32(4294967295u), {'a'}}), [](cnt::CBufReader& r) { r.ReadString(); },
       "Invalid length of the string '4294967295'.\n--tr:Failed to extract multi-byte string from buffer ."},
      // The maximum itself passes the length check and then needs that many bytes.
      {"length above the bytes left", bytes({host_uint32(524288000), {'a', 'b'}}),
       [](cnt::CBufReader& r) { r.ReadString(); },
       "Out of the buffer, buffer size '6', struct size '524288000', buffer pointer '4'.\n"
       "--tr:Failed to extract multi-byte string from buffer ."},
      {"truncated length", bytes({{'\x01', '\x00'}}), [](cnt::CBufReader& r) { r.ReadString(); },
       "Out of the buffer, buffer size '2', struct size '4', buffer pointer '0'.\n"
       "--tr:Failed to extract multi-byte string from buffer ."},
  };
  for (const auto& c : cases) {
    // A fresh reader per case, so no case depends on where an earlier one left the offset.
    cnt::CBufReader reader(c.input);
    EXPECT_EQ(c.expected, what_of<exc::runtime_exc_t>([&] { c.read(reader); })) << c.name;
  }
}

TEST(BufReader, ReadsIntegersAndBlobs) {
  cnt::CBufWriter writer;
  writer.WriteInt64(-7);
  writer.WriteInt32(-1);
  writer.WriteBinary(3, "a\0b");
  writer.WriteBinary(2, "xy");
  writer.WriteBinary(1, "z");
  writer.WriteBinary(0, "");

  cnt::CBufReader reader;
  reader.SetBuffer(writer.GetBuffer());
  EXPECT_EQ(-7, reader.ReadInt64());
  // The four bytes that WriteInt32(-1) wrote all have every bit set, so reading them as unsigned
  // gives 4294967295.
  EXPECT_EQ(4294967295u, reader.ReadUInt32());
  cnt::array_t<char> blob;
  reader.ReadBinary(blob);
  EXPECT_EQ(std::string("a\0b", 3), std::string(blob.begin(), blob.end()));
  char destination[2] = {};
  // The pointer-and-size overload returns how many bytes it copied, and here that is the whole
  // blob.
  EXPECT_EQ(2u, reader.ReadBinary(destination, sizeof destination));
  EXPECT_EQ("xy", std::string(destination, 2));
  const void* data = nullptr;
  size_t length = 0;
  reader.ReadBinaryInPlace(data, length);
  EXPECT_EQ("z", std::string(static_cast<const char*>(data), length));
  reader.ReadBinary(blob);
  // A zero-length blob still replaces the array's contents, leaving it empty.
  EXPECT_TRUE(blob.empty());
}

TEST(BufReader, BlobFailuresNameTheLengthAndTheStep) {
  struct Case {
    const char* name;
    boost::shared_ptr<cnt::array_t<char>> input;
    std::function<void(cnt::CBufReader&)> read;
    std::string expected;
  };
  const std::string trace = "\n--tr:Failed to extract binary content from buffer.";
  // Blobs share the 524288000 limit with strings, and the in-place read checks it in the same way.
  // ReadInt64 reports the same trace text as ReadInt32.
  const Case cases[] = {
      {"above the maximum", bytes({host_uint32(524288001)}),
       [](cnt::CBufReader& r) {
         cnt::array_t<char> out;
         r.ReadBinary(out);
       },
       "Invalid length of the binary data '524288001'." + trace},
      {"above the maximum, in place", bytes({host_uint32(524288001)}),
       [](cnt::CBufReader& r) {
         const void* data;
         size_t length;
         r.ReadBinaryInPlace(data, length);
       },
       "Invalid length of the binary data '524288001'." + trace},
      {"the maximum passes the length check", bytes({host_uint32(524288000), {'a'}}),
       [](cnt::CBufReader& r) {
         const void* data;
         size_t length;
         r.ReadBinaryInPlace(data, length);
       },
       "Out of the buffer, buffer size '5', struct size '524288000', buffer pointer '4'." + trace},
      {"unsigned integer", bytes({{'\x01'}}), [](cnt::CBufReader& r) { r.ReadUInt32(); },
       "Out of the buffer, buffer size '1', struct size '4', buffer pointer '0'.\n"
       "--tr:Failed to extract unsigned integer value from buffer."},
      {"64-bit integer", bytes({host_uint32(1)}), [](cnt::CBufReader& r) { r.ReadInt64(); },
       "Out of the buffer, buffer size '4', struct size '8', buffer pointer '0'.\n"
       "--tr:Failed to extract integer value from buffer."},
  };
  for (const auto& c : cases) {
    cnt::CBufReader reader(c.input);
    EXPECT_EQ(c.expected, what_of<exc::runtime_exc_t>([&] { c.read(reader); })) << c.name;
  }
}

TEST(BufReader, BlobIntoArrayIsCheckedBeforeTheArrayChanges) {
  // A forged length: 4 bytes claiming 500,000,000 must neither allocate them nor touch the array.
  for (const uint32_t length : {3u, 500000000u}) {
    cnt::CBufReader reader(bytes({host_uint32(length), {'a'}}));
    cnt::array_t<char> out{'o', 'l', 'd'};
    EXPECT_EQ("Out of the buffer, buffer size '5', struct size '" + std::to_string(length) +
                  "', buffer pointer '4'.\n"
                  "--tr:Failed to extract binary content from buffer.",
              what_of<exc::runtime_exc_t>([&] { reader.ReadBinary(out); }));
    EXPECT_EQ("old", std::string(out.begin(), out.end()));
    // The capacity staying 3 shows the claimed length never led to a resize or reserve, even for
    // the 500,000,000 case.
    EXPECT_EQ(3u, out.capacity());
    // A refused length leaves the offset just past its field.
    EXPECT_TRUE(reader.ReadBool());
  }
}

TEST(BufReader, BlobLongerThanTheCallersBufferIsRefusedUntouched) {
  // The blob really has 17 bytes, so the refusal comes from the 16-byte destination, not from the
  // buffer running out.
  cnt::CBufReader reader(bytes({host_uint32(17), std::vector<char>(17, 'x')}));
  std::vector<char> destination(16, '-');
  EXPECT_EQ(
      "Invalid length of the binary data '17'.\n"
      "--tr:Failed to extract binary content from buffer.",
      what_of<exc::runtime_exc_t>([&] { reader.ReadBinary(destination.data(), destination.size()); }));
  EXPECT_EQ(std::vector<char>(16, '-'), destination);
}

// A fake IBufSource that serves its bytes in order and logs each call as "size/timeout". It throws
// as a closed connection would when asked for more than remains.
class scripted_source_t : public cnt::IBufSource {
 public:
  explicit scripted_source_t(std::string bytes) : bytes_(std::move(bytes)) {}
  void Read(void* buffer, uint32_t size, uint32_t timeout) override {
    calls.push_back(std::to_string(size) + "/" + std::to_string(timeout));
    // Written as size against the bytes remaining. This cannot underflow, because position_ only
    // moves forward by amounts already checked against what remains.
    if (size > bytes_.size() - position_) throw exc::runtime_exc_t("The peer closed the connection.");
    std::memcpy(buffer, bytes_.data() + position_, size);
    position_ += size;
  }
  std::vector<std::string> calls;

 private:
  std::string bytes_;
  size_t position_ = 0;
};

// Records each requested size and returns an array of exactly that many bytes, so tests can see
// what was allocated and when.
class counting_allocator_t : public cnt::IBufAllocator {
 public:
  boost::shared_ptr<cnt::array_t<char>> Allocate(uint32_t size) override {
    sizes.push_back(size);
    return boost::make_shared<cnt::array_t<char>>(size);
  }
  std::vector<uint32_t> sizes;
};

std::string as_text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(BufReader, AttachedBuffersAreReceivedAndHandedOutInOrder) {
  auto allocator = boost::make_shared<counting_allocator_t>();
  // Before any buffer is received, ReadBufferPtr already reports that it is out of range.
  cnt::CBufReader reader(allocator);
  EXPECT_EQ("ReadBufferPtr: index out of range",
            what_of<exc::runtime_exc_t>([&] { reader.ReadBufferPtr(); }));

  scripted_source_t source(as_text(host_uint32(2)) + "ab" + as_text(host_uint32(0)));
  reader.ReadAttachedBuffers(source, 2);
  // Each length is read with timeout 180 and each content with timeout 1800. The second buffer has
  // length 0, so no content read is made for it.
  EXPECT_EQ((std::vector<std::string>{"4/180", "2/1800", "4/180"}), source.calls);
  EXPECT_EQ((std::vector<uint32_t>{2, 0}), allocator->sizes);
  EXPECT_EQ(2u, reader.GetAttachedBuffersCount());
  const auto first = reader.ReadBufferPtr();
  EXPECT_EQ("ab", std::string(first->begin(), first->end()));
  // Buffers come back in arrival order, and the zero-length one as an empty array. One call past
  // the count throws.
  EXPECT_TRUE(reader.ReadBufferPtr()->empty());
  EXPECT_EQ("ReadBufferPtr: index out of range",
            what_of<exc::runtime_exc_t>([&] { reader.ReadBufferPtr(); }));
}

TEST(BufReader, AttachedBufferAboveTheMaximumIsRefusedBeforeAllocation) {
  auto allocator = boost::make_shared<counting_allocator_t>();
  cnt::CBufReader reader(allocator);
  scripted_source_t source(as_text(host_uint32(524288001)));
  EXPECT_EQ("Invalid length of the binary data '524288001'.",
            what_of<exc::runtime_exc_t>([&] { reader.ReadAttachedBuffers(source, 1); }));
  // Nothing was allocated and nothing was counted, so the length check runs before the allocator
  // is asked for anything.
  EXPECT_TRUE(allocator->sizes.empty());
  EXPECT_EQ(0u, reader.GetAttachedBuffersCount());
}

TEST(BufReader, AttachedBufferGrowsAsItsContentArrives) {
  const uint32_t mib = 1048576;
  // A peer that claims 500,000,000 bytes and sends 3 MiB: the buffer never outgrows the content by
  // more than the bytes already received.
  auto allocator = boost::make_shared<counting_allocator_t>();
  cnt::CBufReader reader(allocator);
  scripted_source_t liar(as_text(host_uint32(500000000)) + std::string(3 * mib, 'x'));
  EXPECT_EQ("The peer closed the connection.",
            what_of<exc::runtime_exc_t>([&] { reader.ReadAttachedBuffers(liar, 1); }));
  // The allocator is asked once, for 65536 bytes, and later growth does not go through it. Trace
  // of the reads: 65536 fills the first block. Then 65536, 131072, 262144, 524288 and 1048576 each
  // equal the bytes already held, bringing the total to 2097152. The next request of 2097152 finds
  // only 1048576 of the 3 MiB left, so the source throws.
  EXPECT_EQ((std::vector<uint32_t>{65536}), allocator->sizes);
  EXPECT_EQ((std::vector<std::string>{"4/180", "65536/1800", "65536/1800", "131072/1800", "262144/1800",
                                      "524288/1800", "1048576/1800", "2097152/1800"}),
            liar.calls);
  // A buffer that failed part way is not counted and cannot be handed out.
  EXPECT_EQ(0u, reader.GetAttachedBuffersCount());

  // An honest peer gets its whole buffer, byte for byte.
  std::string content(3 * mib + 5, '\0');
  // A repeating but non-constant pattern, so a chunk placed at the wrong offset would change the
  // compared bytes.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  scripted_source_t honest(as_text(host_uint32(static_cast<uint32_t>(content.size()))) + content);
  reader.ReadAttachedBuffers(honest, 1);
  const auto received = reader.ReadBufferPtr();
  EXPECT_EQ(content, std::string(received->begin(), received->end()));
}

}  // namespace
