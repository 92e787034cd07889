/*
 * Checks the byte layout io::binary_stream_tt writes and reads, over an in-memory array stream and
 * over a recording device that logs every call. Each case writes through a stream and compares
 * either the array's bytes or the device's call log with fixed expectations. Reads use a second
 * stream built on the buffer the writer returned. Failures are caught by what_of and compared by
 * their full message text, so changing the wording breaks these tests. The buffered stream is
 * checked for holding writes until a flush or a read forces them out.
 */
#include "io/binary_stream.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "io/buffered_bin_stream.h"
#include "io/mem_stream.h"
#include "io/recording_dev.h"
#include "support/what_of.h"

namespace {

using array_stream_t = io::mem_stream_tt<cnt::array_t<char>>;

// Copies the buffer's bytes into a string, so expectations can be literals and embedded zero bytes
// still compare.
std::string bytes_of(const array_stream_t& stream) {
  const auto buffer = stream.get_buffer();
  return std::string(buffer->begin(), buffer->end());
}

// Wraps literal bytes in a shared array that a reading stream can be built on.
boost::shared_ptr<cnt::array_t<char>> array_of(const std::string& bytes) {
  return boost::make_shared<cnt::array_t<char>>(bytes.begin(), bytes.end());
}

// x86-64 byte order throughout.
TEST(BinaryStream, EncodesValuesInHostOrderWithLengthPrefixes) {
  // One encoding case: a label for the failure message, a writer, and the exact bytes it must
  // leave.
  struct Case {
    const char* name;
    std::function<void(io::binary_stream_tt&)> write;
    std::string expected;
  };
  // The std::string(ptr, n) forms keep embedded zero bytes that a plain literal would stop at. The
  // sizes show the layout: a bool takes four bytes, and a string or container takes a four-byte
  // count before its elements. A map writes each key and then its value in ascending key order,
  // which is why key 1 comes first although {2, "b"} is listed first.
  const Case cases[] = {
      {"uint32", [](io::binary_stream_tt& s) { s << uint32_t(7); }, std::string("\x07\0\0\0", 4)},
      {"int16", [](io::binary_stream_tt& s) { s << int16_t(-2); }, "\xfe\xff"},
      {"int64", [](io::binary_stream_tt& s) { s << int64_t(0x0102030405060708); },
       "\x08\x07\x06\x05\x04\x03\x02\x01"},
      {"uint8", [](io::binary_stream_tt& s) { s << uint8_t(0xab); }, "\xab"},
      {"double", [](io::binary_stream_tt& s) { s << 1.0; }, std::string("\0\0\0\0\0\0\xf0\x3f", 8)},
      {"bool true", [](io::binary_stream_tt& s) { s << true; }, std::string("\x01\0\0\0", 4)},
      {"bool false", [](io::binary_stream_tt& s) { s << false; }, std::string("\0\0\0\0", 4)},
      {"empty text", [](io::binary_stream_tt& s) { s << std::string(); }, std::string("\0\0\0\0", 4)},
      {"text", [](io::binary_stream_tt& s) { s << std::string("abc"); }, std::string("\x03\0\0\0abc", 7)},
      {"byte vector",
       [](io::binary_stream_tt& s) {
         s << std::vector<char>{'x', '\0'};
       },
       std::string("\x02\0\0\0x\0", 6)},
      {"int vector",
       [](io::binary_stream_tt& s) {
         s << std::vector<int32_t>{1, -1};
       },
       std::string("\x02\0\0\0\x01\0\0\0\xff\xff\xff\xff", 12)},
      {"list of texts",
       [](io::binary_stream_tt& s) {
         s << std::list<std::string>{"a", ""};
       },
       std::string("\x02\0\0\0\x01\0\0\0a\0\0\0\0", 13)},
      {"map",
       [](io::binary_stream_tt& s) {
         s << std::map<uint16_t, std::string>{{2, "b"}, {1, "a"}};
       },
       std::string("\x02\0\0\0\x01\0\x01\0\0\0a\x02\0\x01\0\0\0b", 18)},
  };
  // A fresh stream for each case, so each expectation sees only that case's bytes.
  for (const auto& c : cases) {
    array_stream_t stream;
    c.write(stream);
    EXPECT_EQ(c.expected, bytes_of(stream)) << c.name;
  }
}

TEST(BinaryStream, ReadsBackWhatItWrote) {
  // No type tags are written, so values must be read back in the same order and types for their
  // boundaries to line up.
  array_stream_t out;
  out << uint32_t(7) << int64_t(-5) << true << std::string("abc") << std::string() << std::vector<char>{'x'}
      << std::vector<int32_t>{3, 4} << std::list<std::string>{"p", "q"}
      << std::map<std::string, uint64_t>{{"k", 9}};

  // The reader starts at the beginning of the writer's buffer.
  array_stream_t in(out.get_buffer());
  uint32_t u = 0;
  int64_t i = 0;
  bool b = false;
  // The targets start with stale contents ("old", 99), so the checks show that reads replace
  // rather than append.
  std::string text = "old", empty = "old";
  std::vector<char> bytes;
  std::vector<int32_t> ints{99};
  std::list<std::string> texts;
  std::map<std::string, uint64_t> map;
  in >> u >> i >> b >> text >> empty >> bytes >> ints >> texts >> map;
  EXPECT_EQ(7u, u);
  EXPECT_EQ(-5, i);
  EXPECT_TRUE(b);
  EXPECT_EQ("abc", text);
  EXPECT_EQ("", empty);
  EXPECT_EQ(std::vector<char>{'x'}, bytes);
  EXPECT_EQ((std::vector<int32_t>{3, 4}), ints);
  EXPECT_EQ((std::list<std::string>{"p", "q"}), texts);
  EXPECT_EQ((std::map<std::string, uint64_t>{{"k", 9}}), map);
  // Nothing is left over, so every length read matched the length written.
  EXPECT_EQ(0u, in.remaining());
}

TEST(BinaryStream, AnyNonZeroBoolIsTrue) {
  // A four-byte bool field holding a value other than 0 or 1.
  array_stream_t in(array_of(std::string("\x02\0\0\0", 4)));
  bool value = false;
  in >> value;
  EXPECT_TRUE(value);
}

TEST(BinaryStream, ShortReadOfAValueFailsAndLeavesTheDeviceAtItsEnd) {
  array_stream_t in(array_of("abc"));
  uint32_t value = 0;
  // Only three of the four bytes a uint32_t needs exist. The message quotes both counts, and the
  // three bytes are consumed anyway.
  EXPECT_EQ("Failed to retrieve value from the binary stream: received less bytes (3) than expected (4).",
            what_of([&] { in >> value; }));
  EXPECT_EQ(0u, in.remaining());
}

TEST(BinaryStream, TextLongerThanTheBytesLeftFails) {
  // The length prefix promises 10 bytes but only 4 follow. String reads word their error with "IO
  // device", unlike value reads.
  array_stream_t in(array_of(std::string("\x0a\0\0\0abcd", 8)));
  std::string text;
  EXPECT_EQ("Failed to retrieve string from the IO device: received less bytes (4) than expected (10).",
            what_of([&] { in >> text; }));
}

TEST(BinaryStream, AForgedLengthCostsNoMoreMemoryThanTheBytesBehindIt) {
  // Eight bytes that claim 4,294,967,040 bytes of text or blob.
  const std::string forged(
      "\x00\xff\xff\xff"
      "abcd",
      8);
  // Text, blob and a raw read_exact_bytes are each tried on the same forged input.
  std::string text;
  array_stream_t text_in(array_of(forged));
  EXPECT_EQ(
      "Failed to retrieve string from the IO device: received less bytes (4) than expected (4294967040).",
      what_of([&] { text_in >> text; }));
  // At most one read step was reserved, so memory grows with the bytes actually present, not with
  // the claimed length.
  EXPECT_LE(text.capacity(), io::detail::kLengthReadStep);

  std::vector<unsigned char> blob;
  array_stream_t blob_in(array_of(forged));
  // Only the capacity matters here; the error text is not checked.
  what_of([&] { blob_in >> blob; });
  EXPECT_LE(blob.capacity(), io::detail::kLengthReadStep);

  cnt::array_t<char> exact;
  array_stream_t exact_in(array_of("abcd"));
  // Here the length comes from the caller rather than the stream, and the message uses the "value"
  // wording.
  EXPECT_EQ(
      "Failed to retrieve value from the binary stream: received less bytes (4) than expected (4294967040).",
      what_of([&] { io::read_exact_bytes(exact_in, exact, 4294967040u); }));
  EXPECT_LE(exact.capacity(), io::detail::kLengthReadStep);
}

TEST(BinaryStream, LongTextsArriveWhole) {
  // Longer than one read step, so it takes several device calls.
  std::string text(3 * io::detail::kLengthReadStep + 7, '\0');
  // A repeating pattern rather than one constant byte, so a chunk placed at the wrong offset would
  // not compare equal.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i % 251);
  array_stream_t out;
  out << text;
  array_stream_t in(out.get_buffer());
  std::string back;
  in >> back;
  EXPECT_EQ(text, back);
}

TEST(BinaryStream, EmptyTextIsReadWithOneDeviceCall) {
  // recording_dev_t logs each call as text such as "read 4", which lets the test count device
  // calls.
  auto device = boost::make_shared<io_test::recording_dev_t>();
  device->input = std::string("\0\0\0\0", 4);
  io::binary_stream_tt stream(device);
  std::string text = "old";
  stream >> text;
  EXPECT_EQ("", text);
  // A zero length prefix ends the read; no second call is made for an empty body.
  EXPECT_EQ(std::vector<std::string>{"read 4"}, device->events);
}

TEST(BinaryStream, ExactTransfersMakeOneDeviceCallAndKeepWhatMoved) {
  auto device = boost::make_shared<io_test::recording_dev_t>();
  // Each call takes at most two bytes in either direction, so any four-byte transfer comes up
  // short.
  device->take_per_write = 2;
  device->take_per_read = 2;
  device->input = "abcd";
  io::binary_stream_tt stream(device);

  // write_exact makes one device call and reports the shortfall without retrying; the two bytes
  // that were accepted stay written.
  EXPECT_EQ("Failed to write value to the binary stream: written less bytes (2) than expected (4).",
            what_of([&] { stream.write_exact("wxyz", 4); }));
  EXPECT_EQ("wx", device->written());

  // The rest would follow, but a value delivered in pieces fails.
  char buffer[4] = {};
  EXPECT_EQ("Failed to retrieve value from the binary stream: received less bytes (2) than expected (4).",
            what_of([&] { stream.read_exact(buffer, 4); }));
  // The two bytes that were received remain in the caller's buffer.
  EXPECT_EQ("ab", std::string(buffer, 2));
  EXPECT_EQ((std::vector<std::string>{"write 2", "read 2"}), device->events);

  // A transfer the device can complete in one call returns the byte count.
  EXPECT_EQ(2u, stream.write_exact("ab", 2));
  EXPECT_EQ(2u, stream.read_exact(buffer, 2));
}

TEST(BufferedBinStream, FlushWritesTheCachedBytesToAPlainDevice) {
  auto device = boost::make_shared<io_test::recording_dev_t>();
  // The device is passed through its io::io_dev_t base pointer.
  io::buffered_bin_stream_tt stream{boost::shared_ptr<io::io_dev_t>(device)};
  stream << uint32_t(7) << std::string("ab");
  // Nothing reaches the device before flush.
  EXPECT_TRUE(device->writes.empty());
  stream.flush();
  EXPECT_EQ(std::string("\x07\0\0\0\x02\0\0\0ab", 10), device->written());
  // Both values went out in a single device write.
  EXPECT_EQ(1u, device->writes.size());
}

TEST(BufferedBinStream, ReadFlushesFirst) {
  auto device = boost::make_shared<io_test::recording_dev_t>();
  device->input = std::string("\x05\0\0\0", 4);
  io::buffered_bin_stream_tt stream{boost::shared_ptr<io::io_dev_t>(device)};
  // One byte waits in the cache; the read pushes it out first, as the event order shows.
  stream << uint8_t(1);
  uint32_t value = 0;
  stream >> value;
  EXPECT_EQ(5u, value);
  EXPECT_EQ((std::vector<std::string>{"write 1", "read 4"}), device->events);
}

}  // namespace
