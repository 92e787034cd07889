/*
 * Tests cnt::CBufReader on buffers built by cnt::CBufWriter or assembled by hand from host-order
 * lengths and raw bytes. Failures are compared by the what() text of exc::runtime_exc_t, which
 * joins the low-level reason with a "--tr:" line naming the read step. These tests therefore pin
 * both the reason and the sizes and offset it quotes. Reads advance one offset, and a failed read
 * leaves that offset where it was.
 */
#include "io/buf_reader.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "io/buf_writer.h"

namespace {

// Joins byte pieces into one shared array, so a test can mix raw bytes with encoded lengths.
boost::shared_ptr<cnt::array_t<char>> bytes(std::initializer_list<std::vector<char>> pieces) {
  auto array = boost::make_shared<cnt::array_t<char>>();
  for (const auto& piece : pieces) array->insert(array->end(), piece.begin(), piece.end());
  return array;
}

// The bytes of a uint32_t in host order, the form the reader expects for string lengths.
std::vector<char> host_uint32(uint32_t value) {
  const auto* p = reinterpret_cast<const char*>(&value);
  return std::vector<char>(p, p + sizeof value);
}

// Returns what() of the runtime_exc_t the call throws, or a marker text if nothing is thrown, so a
// missing failure shows as a mismatch. Other exception types are not caught.
std::string failure_text(const std::function<void()>& read) {
  try {
    read();
  } catch (const exc::runtime_exc_t& e) {
    return e.what();
  }
  return "nothing thrown";
}

TEST(BufReader, ReadsBackWhatTheWriterWrote) {
  cnt::CBufWriter writer;
  writer.WriteInt32(-123456);
  writer.WriteBool(true);
  writer.WriteString("abc");
  writer.WriteBool(false);
  writer.WriteString("");

  cnt::CBufReader reader(writer.GetBuffer());
  // Values are read in the order they were written; the buffer carries no type information.
  EXPECT_EQ(-123456, reader.ReadInt32());
  EXPECT_TRUE(reader.ReadBool());
  EXPECT_EQ("abc", reader.ReadString());
  EXPECT_FALSE(reader.ReadBool());
  EXPECT_EQ("", reader.ReadString());
}

TEST(BufReader, AnyNonZeroByteIsTrueAndTextsEndAtTheirFirstNul) {
  // A bool byte of 2, then a string with stored length 4 whose bytes hold a NUL after "ab", then
  // one more bool byte.
  cnt::CBufReader reader(bytes({{'\x02'}, host_uint32(4), {'a', 'b', '\0', 'c'}, {'x'}}));
  EXPECT_TRUE(reader.ReadBool());
  EXPECT_EQ("ab", reader.ReadString());
  // The whole stored length was consumed, not only the text up to the NUL.
  EXPECT_TRUE(reader.ReadBool());
}

TEST(BufReader, ReadingPastTheEndFailsAndKeepsTheOffset) {
  // Three bytes, one short of an int32.
  cnt::CBufReader reader(bytes({{'\x01', '\x02', '\x03'}}));
  EXPECT_EQ(
      "Out of the buffer, buffer size '3', struct size '4', buffer pointer '0'.\n"
      "--tr:Failed to extract integer value from buffer.",
      failure_text([&] { reader.ReadInt32(); }));
  // The failed read moved nothing, so the first byte can still be read as a bool.
  EXPECT_TRUE(reader.ReadBool());
}

TEST(BufReader, FailuresNameTheStepAndTheSizes) {
  struct Case {
    const char* name;
    boost::shared_ptr<cnt::array_t<char>> input;
    std::function<void(cnt::CBufReader&)> read;
    std::string expected;
  };
  // The two length cases bracket the maximum: 524288001 is rejected outright, while 524288000
  // passes and then fails on the bytes left. A null buffer fails with its own message before any
  // size check.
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
    // A new reader for each case, each starting at offset 0.
    cnt::CBufReader reader(c.input);
    EXPECT_EQ(c.expected, failure_text([&] { c.read(reader); })) << c.name;
  }
}

}  // namespace
