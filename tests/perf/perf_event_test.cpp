/*
 * Tests decoding of an event payload into typed arguments. Each argument is a type byte followed
 * by its value, read in order from the payload. Getters check both the index and the type and
 * throw messages naming them. A decoding fault logs one error and keeps the arguments decoded
 * before it. A final text without its zero runs to the end of the payload.
 */
#include "perf/perf_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "perf/perf_test_support.h"
#include "support/log_lines.h"
#include "support/what_of.h"

namespace {

using namespace perf_test;

const int32_t kId = 0x0105;
const uint64_t kTime = 123456789;

// Builds an event with a fixed time, id 0x0105 and thread 42, whose length matches the payload.
perf::CPerfEvent decode(const std::string& payload) {
  perf::SPerfRecordHeader header;
  header.time = kTime;
  header.id = kId;
  header.length = static_cast<uint32_t>(payload.size());
  header.thread = 42;
  return perf::CPerfEvent(header, cnt::array_t<char>(payload.begin(), payload.end()));
}

// 261 is kId (0x0105) in decimal and the tick is kTime; the same line is expected for every fault.
const std::string kFailed = "Failed to parse event arguments, argument id '261', tick '123456789'.";

TEST(PerfEvent, ArgumentsAreDecodedByPosition) {
  // Collects log output so the checks can look for error lines.
  log_lines_t lines;
  const perf::CPerfEvent event = decode(arg_int32(7) + arg_text("ab") + arg_uint64(1ull << 63) + arg_bool(5) +
                                        arg_bool(0) + arg_file_time(0x0123456789ABCDEFull));
  EXPECT_EQ(kTime, event.GetTime());
  EXPECT_EQ(kId, event.GetId());
  EXPECT_EQ(42, event.GetThreadId());
  ASSERT_EQ(6u, event.GetArgCount());
  // Type codes by position: int32 0, uint64 1, bool 2, text 3, file time 4.
  const std::vector<uint8_t> types = {0, 3, 1, 2, 2, 4};
  for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(types[i], event.GetArgType(i)) << i;
  EXPECT_EQ(7, event.GetInt32(0));
  EXPECT_EQ("ab", event.GetText(1));
  EXPECT_EQ(1ull << 63, event.GetUInt64(2));
  // The stored byte 5 reads as true, not only 1.
  EXPECT_TRUE(event.GetBool(3));
  EXPECT_FALSE(event.GetBool(4));
  EXPECT_EQ(0x0123456789ABCDEFull, event.GetFileTime(5).ticks());
  EXPECT_TRUE(lines.With("Failed to parse").empty());
}

TEST(PerfEvent, AReaderOfTheWrongTypeOrIndexNamesBoth) {
  const perf::CPerfEvent event = decode(arg_int32(7) + arg_text("ab"));
  // Each getter labels its own type in the message: astr for text, time, bool, int and file size.
  EXPECT_EQ("Invalid argument id '0', arg type 'astr', event id '261'.", what_of([&] { event.GetText(0); }));
  EXPECT_EQ("Invalid argument id '0', arg type 'time', event id '261'.",
            what_of([&] { event.GetFileTime(0); }));
  EXPECT_EQ("Invalid argument id '1', arg type 'bool', event id '261'.", what_of([&] { event.GetBool(1); }));
  EXPECT_EQ("Invalid argument id '1', arg type 'int', event id '261'.", what_of([&] { event.GetInt32(1); }));
  EXPECT_EQ("Invalid argument id '2', arg type 'file size', event id '261'.",
            what_of([&] { event.GetUInt64(2); }));
  // An index past the count gives a different message, with "ID" and the argument total.
  EXPECT_EQ("Invalid argument ID '2', total arguments number '2'.", what_of([&] { event.GetArgType(2); }));

  const perf::CPerfEvent empty = decode("");
  EXPECT_EQ(0u, empty.GetArgCount());
  EXPECT_EQ("Invalid argument ID '0', total arguments number '0'.", what_of([&] { empty.GetArgType(0); }));
}

TEST(PerfEvent, DecodingStopsAtTheFirstFaultAndKeepsWhatCameBefore) {
  struct row_t {
    std::string payload;
    size_t count;
    std::string exception;
  };
  // Each row gives a payload, how many arguments decode before the fault and the inner exception
  // text.
  const row_t rows[] = {
      {bytes({0, 1, 2}), 0,
       "Failed to read int from buffer : end of buffer read stream, buffer size '3', stream pointer '1'."},
      {arg_uint64(5) + bytes({9, 1, 2, 3}), 1, "Unknown argument type '9', tick '123456789'."},
      {arg_int32(1) + bytes({4, 1}), 1,
       "Failed to read filetime from buffer : end of buffer read stream, buffer size '7', stream pointer "
       "'6'."},
      {arg_int32(1) + bytes({2}), 1,
       "Failed to read int from buffer : end of buffer read stream, buffer size '6'."},
  };
  for (const row_t& row : rows) {
    SCOPED_TRACE(hex(row.payload));
    log_lines_t lines;
    const perf::CPerfEvent event = decode(row.payload);
    EXPECT_EQ(row.count, event.GetArgCount());
    const std::vector<std::string> failed = lines.With("Failed to parse event arguments");
    ASSERT_EQ(1u, failed.size());
    // The error line carries a fixed-width prefix and the ERR level.
    EXPECT_EQ("         | ERR |" + kFailed, failed[0]);
    EXPECT_EQ(1u, lines.With(row.exception).size());
  }
  // The uint64 before the unknown type 9 is still readable after the fault.
  const perf::CPerfEvent kept = decode(arg_uint64(5) + bytes({9}));
  EXPECT_EQ(5u, kept.GetUInt64(0));
}

TEST(PerfEvent, ATextWithoutItsZeroRunsToTheEndOfThePayload) {
  // 'x' and 'y' follow type 3 with no zero byte after them.
  const perf::CPerfEvent event = decode(arg_int32(1) + bytes({3, 'x', 'y'}));
  ASSERT_EQ(2u, event.GetArgCount());
  EXPECT_EQ("xy", event.GetText(1));
}

}  // namespace
