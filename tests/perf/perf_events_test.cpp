/*
 * Tests the writing side of perf events. A fresh process has nothing enabled, events enabled
 * without a started writer go nowhere, and default agent options start no log. A fixture starts a
 * writer on a temporary file and compares each written payload byte for byte. Further checks cover
 * CFileIoPerfFlags, which follows the enabled file I/O events, and what a CPerfEventArg stores.
 * The event set is reached through GetPerfFacade, so enabled groups are shared by every caller of
 * that facade.
 */
#include "perf/perf_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "options/agent_options.h"
#include "perf/file_io_perf_flags.h"
#include "perf/perf_test_support.h"
#include "perflog/perf_facade.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "text/filetime.h"

namespace {

using perf_test::bytes;
using perf_test::hex;
using perf_test::raw;

// Enabling kId's group enables this id's neighbours, as kId + 1 shows; kId + 0x100 lies outside
// it.
const int kId = 0x3F01;

// Calls every member of the family once.
void write_with_every_member(int id) {
  // One argument of each kind: int32, uint64, text and file time.
  const perf::CPerfEventArg a(1), b(2UL), c(std::string("c")), d(util::filetime_t(5));
  perf::WriteEvent(id);
  perf::WriteEvent(id, 1);
  perf::WriteEvent(id, 1, 2);
  perf::WriteEvent(id, 1, 2UL);
  perf::WriteEvent(id, 1, 2UL, 3);
  perf::WriteEvent(id, a);
  perf::WriteEvent(id, a, b);
  perf::WriteEvent(id, a, b, c);
  perf::WriteEvent(id, a, b, c, d);
  // The pointer-vector and value-list overloads are covered too, so every WriteEvent form runs
  // once.
  perf::WriteEvent(id, std::vector<const perf::CPerfEventArg*>{&a, &d});
  perf::WriteEvent(id, std::list<perf::CPerfEventArgBase>{a, c});
  perf::Flush();
}

TEST(PerfEvents, AFreshProcessRecordsNothing) {
  EXPECT_FALSE(perf::IsPerfLogEnabled());
  // Every id up to 0x3FFF, plus a large and a negative one, must report disabled.
  for (int id = 0; id <= 0x3FFF; ++id) ASSERT_FALSE(perf::IsEventEnabled(id)) << id;
  for (int id : {0x7FFFFF00, -1}) EXPECT_FALSE(perf::IsEventEnabled(id)) << id;
  EXPECT_FALSE(perf::IsEventGroupEnabled(0x100));
  EXPECT_NO_THROW(write_with_every_member(0x105));
  EXPECT_FALSE(perf::IsPerfLogEnabled());
}

TEST(PerfEvents, WithoutAWriterEnabledEventsGoNowhere) {
  perf::GetPerfFacade().GetEventSet().EnableGroup(kId);
  EXPECT_TRUE(perf::IsEventEnabled(kId));
  EXPECT_TRUE(perf::IsEventGroupEnabled(kId + 1));
  EXPECT_NO_THROW(write_with_every_member(kId));
  EXPECT_FALSE(perf::IsPerfLogEnabled());
}

TEST(PerfEvents, WithEveryOptionOffTheAgentStartsNoLog) {
  log_lines_t lines;
  CAgentOptions options;
  perf::InitAgentPerfLog(options);
  EXPECT_FALSE(perf::IsPerfLogEnabled());
  EXPECT_TRUE(perf::GetPerfFacade().GetEventSet().IsEmpty());
  // "erformance" matches both "Performance" and "performance" in any log line.
  EXPECT_TRUE(lines.With("erformance").empty());
}

// A started writer on a temporary file; each payload() call writes one event and returns its payload
// as the file holds it.
class PerfEventPayload : public ::testing::Test {
 protected:
  // The group is enabled before Start so that the first payload call already finds the event
  // enabled.
  void SetUp() override {
    perf::GetPerfFacade().GetEventSet().EnableGroup(kId);
    perf::GetPerfFacade().Start(path_, 1 << 20);
  }

  std::string payload(const std::function<void()>& write) {
    // Counts records first, so each call checks that exactly one new record appeared.
    const size_t before = perf_test::read_records(path_).size();
    write();
    perf::Flush();
    const std::vector<perf_test::record_t> records = perf_test::read_records(path_);
    EXPECT_EQ(before + 1, records.size());
    // Returns a marker instead of reading back(), which would be undefined on an empty vector.
    if (records.size() != before + 1) return "<no record>";
    EXPECT_EQ(kId, records.back().header.id);
    // The header's length must match the payload bytes actually stored.
    EXPECT_EQ(records.back().payload.size(), records.back().header.length);
    return records.back().payload;
  }

  scoped_temp_dir_t dir_;
  const std::string path_ = dir_.file("x.bin");
};

TEST_F(PerfEventPayload, FixedArgumentsAreEncodedTypeByteFirst) {
  EXPECT_EQ("", payload([] { perf::WriteEvent(kId); }));
  // Type byte 00, then -2 as four bytes, low byte first.
  EXPECT_EQ("00 fe ff ff ff", hex(payload([] { perf::WriteEvent(kId, -2); })));
  EXPECT_EQ("00 07 00 00 00 00 09 00 00 00", hex(payload([] { perf::WriteEvent(kId, 7, 9); })));
  // 1UL << 32 takes the uint64 form: type 01, then eight bytes in which only the fifth is 01.
  EXPECT_EQ("00 07 00 00 00 01 00 00 00 00 01 00 00 00",
            hex(payload([] { perf::WriteEvent(kId, 7, 1UL << 32); })));
  EXPECT_EQ("00 01 00 00 00 01 02 00 00 00 00 00 00 00 00 03 00 00 00",
            hex(payload([] { perf::WriteEvent(kId, 1, 2UL, 3); })));
}

TEST_F(PerfEventPayload, ArgumentObjectsAreEncodedTypeByteFirst) {
  // An empty text still writes its zero byte, giving "03 00".
  EXPECT_EQ("03 00", hex(payload([] { perf::WriteEvent(kId, perf::CPerfEventArg(std::string())); })));
  EXPECT_EQ("03 61 62 00",
            hex(payload([] { perf::WriteEvent(kId, perf::CPerfEventArg(std::string("ab"))); })));
  EXPECT_EQ("00 07 00 00 00", hex(payload([] { perf::WriteEvent(kId, perf::CPerfEventArg(7)); })));
  EXPECT_EQ("01 ff ff ff ff ff ff ff ff",
            hex(payload([] { perf::WriteEvent(kId, perf::CPerfEventArg(~0UL)); })));
  const uint64_t ticks = 0x0123456789ABCDEFull;
  EXPECT_EQ(bytes({4}) + raw(ticks),
            payload([&] { perf::WriteEvent(kId, perf::CPerfEventArg(util::filetime_t(ticks))); }));
  // An empty vector or an empty list writes an event with an empty payload.
  EXPECT_EQ("", payload([] { perf::WriteEvent(kId, std::vector<const perf::CPerfEventArg*>()); }));
  EXPECT_EQ("", payload([] { perf::WriteEvent(kId, std::list<perf::CPerfEventArgBase>()); }));
}

TEST_F(PerfEventPayload, SeveralArgumentsAreTheSingleFormsConcatenated) {
  const perf::CPerfEventArg a(-1), b(1UL << 40), c(std::string("text")), d(util::filetime_t(77));
  const std::string single =
      payload([&] { perf::WriteEvent(kId, a); }) + payload([&] { perf::WriteEvent(kId, b); }) +
      payload([&] { perf::WriteEvent(kId, c); }) + payload([&] { perf::WriteEvent(kId, d); });
  // Sizes: int32 1+4, uint64 1+8, "text" 1+4 plus its zero, file time 1+8.
  ASSERT_EQ(5u + 9u + 6u + 9u, single.size());
  // 14 = 5 + 9 covers a and b; 20 adds the 6 bytes of c.
  EXPECT_EQ(single.substr(0, 14), payload([&] { perf::WriteEvent(kId, a, b); }));
  EXPECT_EQ(single.substr(0, 20), payload([&] { perf::WriteEvent(kId, a, b, c); }));
  EXPECT_EQ(single, payload([&] { perf::WriteEvent(kId, a, b, c, d); }));
  EXPECT_EQ(single, payload([&] {
              perf::WriteEvent(kId, std::vector<const perf::CPerfEventArg*>{&a, &b, &c, &d});
            }));
  EXPECT_EQ(single, payload([&] { perf::WriteEventArgs(kId, {&a, &b, &c, &d}); }));
  EXPECT_EQ(single, payload([&] { perf::WriteEvent(kId, std::list<perf::CPerfEventArgBase>{a, b, c, d}); }));
}

TEST_F(PerfEventPayload, ListCopiesEncodeWhatTheirPointersShowAtTheCall) {
  int32_t value = 1;
  // The view holds a pointer to value, not a copy of it.
  const perf::CPerfEventArgBase view(sizeof(value), &value, perf::EPerfArgInt32);
  const std::list<perf::CPerfEventArgBase> args{view, view};
  // Changed after the list is built, so the output shows the value at write time.
  value = 0x0A0B0C0D;
  EXPECT_EQ("00 0d 0c 0b 0a 00 0d 0c 0b 0a", hex(payload([&] { perf::WriteEvent(kId, args); })));
}

TEST_F(PerfEventPayload, DisabledEventsLeaveNoRecord) {
  perf::Flush();
  const size_t before = perf_test::read_records(path_).size();
  // kId + 0x100 is outside the enabled group, so no record may be added.
  write_with_every_member(kId + 0x100);
  EXPECT_EQ(before, perf_test::read_records(path_).size());
}

TEST(FileIoPerfFlags, EachFlagFollowsItsEvent) {
  struct row_t {
    int event;
    // A pointer to member lets each row name the flag it should set.
    bool CFileIoPerfFlags::*flag;
  };
  const row_t rows[] = {
      {261, &CFileIoPerfFlags::write},    {257, &CFileIoPerfFlags::seek},  {259, &CFileIoPerfFlags::read},
      {265, &CFileIoPerfFlags::set_size}, {263, &CFileIoPerfFlags::flush}, {517, &CFileIoPerfFlags::close},
      {270, &CFileIoPerfFlags::range},
  };
  scoped_temp_dir_t dir;
  const std::string options = dir.file("OskelAgentConfig");
  // The config file sets MaxRwFlushCntr; Load reads it into the options singleton.
  std::ofstream(options) << "MaxRwFlushCntr=500\n";
  CAgentOptions::Instance().Load(options);

  perf::CPerfEventSet& set = perf::GetPerfFacade().GetEventSet();
  for (const row_t& row : rows) {
    set.Clear();
    set.EnableEvent(row.event);
    CFileIoPerfFlags flags;
    flags.Load();
    for (const row_t& other : rows)
      EXPECT_EQ(&other == &row, flags.*other.flag) << row.event << " " << other.event;
    // Only the read (259) and write (261) events pick up the configured counter.
    const bool counts = row.event == 259 || row.event == 261;
    EXPECT_EQ(counts ? 500 : 0, flags.MaxRwFlushCntr) << row.event;
  }
  set.Clear();
  CFileIoPerfFlags none;
  none.Load();
  EXPECT_FALSE(none.write || none.seek || none.read || none.set_size || none.flush || none.close ||
               none.range);
  EXPECT_EQ(0, none.MaxRwFlushCntr);
}

TEST(PerfEventArg, PayloadPointsAtTheOwnedValue) {
  // An empty text stores just its zero byte, so its size is 1.
  const perf::CPerfEventArg empty_text{std::string()};
  EXPECT_EQ(perf::EPerfArgText, empty_text.GetType());
  ASSERT_EQ(1u, empty_text.GetSize());
  EXPECT_EQ('\0', *static_cast<const char*>(empty_text.GetData()));

  const perf::CPerfEventArg number(7);
  EXPECT_EQ(perf::EPerfArgInt32, number.GetType());
  ASSERT_EQ(4u, number.GetSize());
  int32_t value = 0;
  std::memcpy(&value, number.GetData(), sizeof(value));
  EXPECT_EQ(7, value);

  // A value above 32 bits checks that unsigned long takes the uint64 type with 8 bytes.
  const perf::CPerfEventArg offset(static_cast<unsigned long>(1) << 40);
  EXPECT_EQ(perf::EPerfArgUInt64, offset.GetType());
  EXPECT_EQ(8u, offset.GetSize());

  const perf::CPerfEventArg time(util::filetime_t(0x1122334455667788ull));
  EXPECT_EQ(perf::EPerfArgFileTime, time.GetType());
  ASSERT_EQ(8u, time.GetSize());
  uint64_t ticks = 0;
  std::memcpy(&ticks, time.GetData(), sizeof(ticks));
  EXPECT_EQ(0x1122334455667788ull, ticks);
}

}  // namespace
