/*
 * Checks the binary payload of exceptions byte by byte. Payload spells the expected bytes as
 * 32-bit integers, length-prefixed strings and one-byte flags in host order. The tested layout is
 * the entry count, then each entry's text and trace flag, then a property count with key/value
 * pairs, then an event count with id/text pairs, and for runtime_exc_t the code at the end.
 * Reading back covers negative counts, unknown event ids, forged counts and truncated input, along
 * with the state an object keeps after a failed read.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/buf_reader.h"
#include "base/buf_writer.h"
#include "exc/runtime_exc.h"
#include "support/log_capture.h"

namespace {

// Payload bytes in host byte order, spelled as the fields they hold.
class Payload {
 public:
  // Copies the raw bytes of value in host order, which matches what the writer produces on the
  // same machine.
  Payload& i32(int32_t value) {
    const auto* p = reinterpret_cast<const char*>(&value);
    bytes_.insert(bytes_.end(), p, p + sizeof value);
    return *this;
  }
  // The text goes in as an i32 length prefix followed by the bytes, with no terminator.
  Payload& str(const std::string& text) {
    i32(static_cast<int32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  Payload& flag(char value) {
    bytes_.push_back(value);
    return *this;
  }
  const std::vector<char>& bytes() const { return bytes_; }
  // The reader works over its own copy of the bytes, so the Payload can be reused.
  cnt::CBufReader reader() const {
    return cnt::CBufReader(boost::make_shared<cnt::array_t<char>>(bytes_.begin(), bytes_.end()));
  }

 private:
  std::vector<char> bytes_;
};

std::vector<char> serialized(const exc::exc_base_t& e) {
  cnt::CBufWriter writer;
  e.serialize(writer);
  const auto buffer = writer.GetBuffer();
  return std::vector<char>(buffer->begin(), buffer->end());
}

TEST(ExcPayload, RuntimeExceptionLayoutAndRoundTrip) {
  exc::runtime_exc_t e(std::string("A"), 5);
  e.add_trace("B");
  e.get_trace().set_property("k", "v");
  e.add_event(4, "t");

  // Two entries ("A" as a message, "B" as a trace), one property k=v, one event 4 with "t", then
  // code 5.
  const Payload expected =
      Payload().i32(2).str("A").flag(0).str("B").flag(1).i32(1).str("k").str("v").i32(1).i32(4).str("t").i32(
          5);
  ASSERT_EQ(expected.bytes(), serialized(e));
  const uint16_t probe = 1;
  // Probes the host byte order; the fixed dump below holds only on little-endian hosts.
  if (*reinterpret_cast<const char*>(&probe) == 1) {
    // As a little-endian dump: 02000000 01000000 'A' 00 01000000 'B' 01 ... 05000000.
    const std::vector<char> dump = {2, 0, 0, 0, 1, 0, 0, 0, 'A', 0, 1,   0, 0, 0,   'B', 1,
                                    1, 0, 0, 0, 1, 0, 0, 0, 'k', 1, 0,   0, 0, 'v', 1,   0,
                                    0, 0, 4, 0, 0, 0, 1, 0, 0,   0, 't', 5, 0, 0,   0};
    EXPECT_EQ(dump, serialized(e));
  }

  auto reader = expected.reader();
  const exc::runtime_exc_t back(reader);
  EXPECT_STREQ("A\n--tr:B", back.what());
  EXPECT_EQ("--tr:property:k:v--tr:event:4:t\n", back.get_trace().to_text());
  EXPECT_EQ(5, back.get_code());
  // Serialising the rebuilt exception gives the same bytes, so nothing is lost in the round trip.
  EXPECT_EQ(serialized(e), serialized(back));
}

TEST(ExcPayload, NegativeEntryCountReadsNoEntries) {
  // A count of -1 is read as zero entries and discards the old "old" entry. The two zero counts
  // then give an empty trace.
  auto reader = Payload().i32(-1).i32(0).i32(0).reader();
  exc::exc_base_t e("old");
  e.deserialize(reader);
  EXPECT_STREQ("", e.what());
  EXPECT_TRUE(e.get_entries().empty());
}

TEST(ExcPayload, EventsOutsideTheValidIdsAreDroppedInPlace) {
  // Zero entries, two properties both keyed "k", then five events with ids 1, 0, 7, 8 and 4.
  auto reader = Payload()
                    .i32(0)
                    .i32(2)
                    .str("k")
                    .str("first")
                    .str("k")
                    .str("second")
                    .i32(5)
                    .i32(1)
                    .str("a")
                    .i32(0)
                    .str("zero")
                    .i32(7)
                    .str("b")
                    .i32(8)
                    .str("eight")
                    .i32(4)
                    .str("c")
                    .reader();
  exc::exc_base_t e;
  logging_test::log_capture_t log;
  e.deserialize(reader);
  // Only the first value of the duplicate key is kept. Events 0 and 8 are dropped, each with a
  // warning, while the rest keep their order.
  EXPECT_EQ("--tr:property:k:first--tr:event:1:a\n--tr:event:7:b\n--tr:event:4:c\n", e.get_trace().to_text());
  const auto warnings = log.records_with("Unexpected trace event");
  ASSERT_EQ(2u, warnings.size());
  EXPECT_NE(std::string::npos, warnings[0].find("WARN|Unexpected trace event: [0]. Info: zero.\n"))
      << warnings[0];
  EXPECT_NE(std::string::npos, warnings[1].find("WARN|Unexpected trace event: [8]. Info: eight.\n"))
      << warnings[1];
}

TEST(ExcPayload, ForgedEntryCountFailsInTheReader) {
  // The count claims 2147483647 entries, but only one follows. The read fails at the end of the
  // 10-byte buffer (4 count + 4 length + 1 'A' + 1 flag) instead of reserving room for the claimed
  // count.
  auto reader = Payload().i32(2147483647).str("A").flag(0).reader();
  exc::exc_base_t e;
  try {
    e.deserialize(reader);
    FAIL() << "nothing thrown";
  } catch (const exc::runtime_exc_t& failure) {
    EXPECT_STREQ(
        "Out of the buffer, buffer size '10', struct size '4', buffer pointer '10'.\n"
        "--tr:Failed to extract multi-byte string from buffer .",
        failure.what());
  }
}

TEST(ExcPayload, FailedReadKeepsTheOldTraceRecord) {
  exc::runtime_exc_t e(std::string("old"), 3);
  e.get_trace().set_property("k", "old");
  e.add_event(4);
  // Entries and the first property are complete; the second property's value is cut off.
  auto reader = Payload().i32(1).str("new").flag(0).i32(2).str("a").str("1").str("b").reader();
  // The entries were already replaced by "new", but the trace still holds its old property and
  // event, so the partly read trace was not applied. The code is untouched.
  EXPECT_THROW(e.deserialize(reader), exc::runtime_exc_t);
  EXPECT_EQ("--tr:property:k:old--tr:event:4:\n", e.get_trace().to_text());
  ASSERT_EQ(1u, e.get_entries().size());
  EXPECT_EQ("new", e.get_entries()[0].text);
  EXPECT_EQ(3, e.get_code());
}

TEST(ExcPayload, MissingCodeLeavesTheBaseReplacedAndTheCodeUnchanged) {
  exc::runtime_exc_t e(std::string("old"), 3);
  // One trace entry and an empty trace, but no bytes for the code. The entries are replaced and
  // the code read fails, so the code stays 3.
  auto reader = Payload().i32(1).str("new").flag(1).i32(0).i32(0).reader();
  EXPECT_THROW(e.deserialize(reader), exc::runtime_exc_t);
  EXPECT_STREQ("--tr:new", e.what());
  EXPECT_EQ(3, e.get_code());
}

}  // namespace
