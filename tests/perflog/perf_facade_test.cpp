/*
 * Exercises the process-wide performance logging facade: Start with a path and buffer size, event
 * groups enabled through GetEventSet, WriteEvent, Flush and DropWriter, plus the log-name builder
 * and the agent and WAN-service initialisers. Each test enables its groups before Start, then
 * reads the written file back with read_records to check ids, payload bytes and header fields. The
 * three records that Start emits appear only when group 0x1200 is enabled, and nothing reaches the
 * file before a flush. One test checks that reading the active log, with file-event groups
 * enabled, appends nothing to that log.
 */
#include "perflog/perf_facade.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/process_clock.h"
#include "logfile/fallback_folder_guard.h"
#include "options/agent_options.h"
#include "perf/perf_events.h"
#include "perf/perf_log_parser.h"
#include "perf/perf_log_reader.h"
#include "perf/perf_test_support.h"
#include "support/file_mode.h"
#include "support/log_lines.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"
#include "text/system_root.h"

namespace {

using perf_test::bytes;
using perf_test::raw;
using perf_test::read_records;
using perf_test::record_t;

// Event id under which the tests write their own records; each test that writes it first passes it
// to EnableGroup.
const int kId = 0x3F01;

// Backslash-escapes every regex metacharacter so that a path can sit literally inside a pattern;
// in the replacement, $& is the matched character, so "a.b" becomes "a\.b".
std::string regex_escape(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// The local date and time as the first records carry them.
std::pair<uint64_t, uint64_t> stamp_now() {
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  // Packs year, month and day, and then hour, minute and second, into 16-bit lanes of 64-bit
  // values, using tm's raw fields (years since 1900, months from 0); for 01:02:03 the second value
  // is (1<<32)+(2<<16)+3 = 4295098371.
  return {(uint64_t(local.tm_year) << 32) + (uint64_t(local.tm_mon) << 16) + uint64_t(local.tm_mday),
          (uint64_t(local.tm_hour) << 32) + (uint64_t(local.tm_min) << 16) + uint64_t(local.tm_sec)};
}

// The records that Start writes when group 0x1200 is on, with ids 0x1203, 0x1202 and 0x1201 in
// that order; the third payload is 18 bytes, made of two values that each take a one-byte marker
// plus eight raw bytes.
void expect_first_records(const std::vector<record_t>& records) {
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(0x1203, records[0].header.id);
  EXPECT_EQ(bytes({0, 2, 0, 0, 0}), records[0].payload);
  EXPECT_EQ(0x1202, records[1].header.id);
  EXPECT_EQ(0x1201, records[2].header.id);
  ASSERT_EQ(18u, records[2].payload.size());
}

class PerfFacade : public ::testing::Test {
 protected:
  // The writer refuses a folder that its group or others may write, so the temporary folder is
  // narrowed to 0700 whatever the creation mask made it.
  void SetUp() override { ::chmod(dir_.path().c_str(), 0700); }

  scoped_temp_dir_t dir_;
  // Declared after dir_, so dir_ already exists when file() names a path inside it.
  const std::string path_ = dir_.file("x.bin");
};

TEST_F(PerfFacade, StartWritesTheFirstRecords) {
  // Fixes the time zone for this test, so that the facade and stamp_now read local time in one
  // known zone.
  perf_test::scoped_tz_t zone("UTC0");
  timespec resolution{};
  ASSERT_EQ(0, ::clock_getres(CLOCK_MONOTONIC, &resolution));
  // The second record's payload is compared below with a fixed value, which the test's message
  // ties to a 1 ns monotonic clock; with any other resolution the test stops here instead of
  // failing on that value.
  ASSERT_EQ(1, resolution.tv_nsec) << "the expected tick rate assumes a 1 ns clock";

  log_lines_t lines;
  perf::GetPerfFacade().GetEventSet().EnableGroup(0x1200);
  // Taken on both sides of Start. The record's stamp has only second resolution, so it equals one
  // of the two samples unless Start itself spans more than one second boundary.
  const auto before = stamp_now();
  perf::GetPerfFacade().Start(path_, 1 << 20);
  const auto after = stamp_now();
  EXPECT_TRUE(perf::IsPerfLogEnabled());
  // With returns the captured lines that contain the text; the leading column stands where the
  // time stamp and thread column were removed.
  EXPECT_EQ(std::vector<std::string>{"         | Performance logger path: [" + path_ + "]"},
            lines.With("Performance logger path"));
  EXPECT_FALSE(perf_test::exists(path_)) << "records stay in the buffer until a flush";
  perf::Flush();

  const std::vector<record_t> records = read_records(path_);
  ASSERT_EQ(3u, records.size());
  expect_first_records(records);
  EXPECT_EQ(bytes({1}) + raw(uint64_t(999999999)), records[1].payload);
  const std::string stamp = records[2].payload;
  EXPECT_TRUE(stamp == bytes({1}) + raw(before.first) + bytes({1}) + raw(before.second) ||
              stamp == bytes({1}) + raw(after.first) + bytes({1}) + raw(after.second))
      << perf_test::hex(stamp);
  // Header checks on every record: times never go backwards, each record comes from this thread
  // because Start wrote them all here, and length counts payload bytes only.
  uint64_t previous = 0;
  for (const record_t& record : records) {
    EXPECT_GE(record.header.time, previous);
    previous = record.header.time;
    EXPECT_EQ(util::get_current_thread_id(), record.header.thread);
    EXPECT_EQ(record.payload.size(), record.header.length);
  }
}

TEST_F(PerfFacade, AStartWithoutItsGroupWritesNoFirstRecords) {
  // Group 0x1200 is left off, so Start writes none of its records and the flush leaves nothing for
  // read_records.
  perf::GetPerfFacade().Start(path_, 1 << 20);
  perf::Flush();
  EXPECT_TRUE(read_records(path_).empty());
}

TEST_F(PerfFacade, ConcurrentWritersLoseAndSplitNothing) {
  const int kThreads = 8, kRecords = 10000;
  perf::GetPerfFacade().GetEventSet().EnableGroup(0x1200);
  perf::GetPerfFacade().GetEventSet().EnableGroup(kId);
  // Each record here takes 34 bytes (a 14-byte payload plus the 20-byte header), so a 4096-byte
  // buffer holds only 120 of the 80000 records. The buffer therefore flushes many times while the
  // threads are still writing, which is where a lost or split record would show.
  perf::GetPerfFacade().Start(path_, 4096);
  std::vector<std::thread> threads;
  std::vector<uint32_t> thread_ids(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // Each thread stores its own id, so that a record's header.thread can be matched with the
    // thread named in its payload.
    threads.emplace_back([t, &thread_ids] {
      thread_ids[t] = util::get_current_thread_id();
      for (int i = 0; i < kRecords; ++i) perf::WriteEvent(kId, t, static_cast<unsigned long>(i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  perf::Flush();

  const std::vector<record_t> records = read_records(path_);
  ASSERT_EQ(3u + kThreads * kRecords, records.size());
  expect_first_records(records);
  std::vector<int> next(kThreads, 0);
  uint64_t previous = 0;
  for (size_t r = 3; r < records.size(); ++r) {
    const record_t& record = records[r];
    ASSERT_EQ(kId, record.header.id);
    ASSERT_EQ(14u, record.payload.size());
    int32_t t = 0;
    uint64_t i = 0;
    // Payload layout for WriteEvent(kId, int, unsigned long): a marker byte, the 4-byte int at
    // offset 1, another marker byte, then the 8-byte value at offset 6, 14 bytes in all.
    std::memcpy(&t, record.payload.data() + 1, 4);
    std::memcpy(&i, record.payload.data() + 6, 8);
    ASSERT_TRUE(t >= 0 && t < kThreads);
    // Within one thread the values must come 0, 1, 2 and so on, with no gap or repeat, so any
    // lost, duplicated or reordered record fails here.
    ASSERT_EQ(uint64_t(next[t]), i) << "thread " << t;
    ASSERT_EQ(thread_ids[t], record.header.thread);
    ++next[t];
    // Across all threads the file must still be ordered by header time.
    ASSERT_GE(record.header.time, previous);
    previous = record.header.time;
  }
}

TEST_F(PerfFacade, ABareFileNameWritesIntoTheCurrentDirectory) {
  log_lines_t lines;
  // Runs with the temporary folder as the current directory, so the bare name lands at path_.
  perf_test::scoped_cwd_t cwd(dir_.path());
  perf::GetPerfFacade().GetEventSet().EnableGroup(kId);
  perf::GetPerfFacade().Start("x.bin", 1024);
  perf::WriteEvent(kId, 1);
  perf::Flush();
  perf::WriteEvent(kId, 2);
  perf::Flush();
  // Each flush appends: the second flush adds record 2 after record 1 rather than replacing the
  // file.
  const std::vector<record_t> records = read_records(path_);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(bytes({0, 1, 0, 0, 0}), records[0].payload);
  EXPECT_EQ(bytes({0, 2, 0, 0, 0}), records[1].payload);
  // A name with no folder part produces no log line about a directory.
  EXPECT_TRUE(lines.With("directory").empty());
}

TEST_F(PerfFacade, DropWriterStopsTheRecordsAndKeepsTheStartedFlag) {
  perf::GetPerfFacade().GetEventSet().EnableGroup(kId);
  perf::GetPerfFacade().Start(path_, 1024);
  perf::WriteEvent(kId, 1);
  // Releasing the writer flushes the buffered record. Writes made after that go nowhere, yet the
  // facade still reports itself enabled.
  perf::GetPerfFacade().DropWriter();
  EXPECT_EQ(1u, read_records(path_).size()) << "the released writer flushed";
  perf::WriteEvent(kId, 2);
  perf::Flush();
  EXPECT_EQ(1u, read_records(path_).size());
  EXPECT_TRUE(perf::IsPerfLogEnabled());
}

// In a process that logs its file events, reading the active log must add nothing to it: records of
// the reader's own reads would be appended to the file it walks, and the walk would never end.
TEST_F(PerfFacade, ReadingTheActiveLogAddsNothingToIt) {
  // Copied so that the child's lambda captures plain strings rather than the fixture.
  const std::string path = path_;
  const std::string report = dir_.file("report.txt");
  EXPECT_EQ("", test_child::run_in_child([&path, &report]() -> std::string {
              ::alarm(120);  // a walk that never ends fails here instead of hanging the run
              perf::CPerfEventSet& events = perf::GetPerfFacade().GetEventSet();
              events.EnableGroup(kId);
              events.EnableGroup(259);  // file reads, seeks and flushes
              events.EnableGroup(517);  // file closes
              perf::GetPerfFacade().Start(path, 4096);
              const size_t kRecords = 200;
              for (size_t i = 0; i < kRecords; ++i) perf::WriteEvent(kId, static_cast<int>(i));
              perf::Flush();
              // Size once the 200 records are flushed. Group 0x1200 is off here, so the file holds
              // exactly those 200 records, and any later growth can only come from logged reads.
              const uint64_t size = boost::filesystem::file_size(path);

              size_t walked = 0;
              {
                perf::CPerfLogReader reader(path);
                // The walk stops after ten times the expected count, so a file that keeps growing
                // ends the loop with a wrong count instead of spinning until the alarm fires.
                for (; reader.GetCurrentData() && walked <= 10 * kRecords; reader.ReadNext()) ++walked;
              }
              // Flushes whatever the reads may have logged, so that the size check below sees it.
              perf::Flush();
              if (walked != kRecords) return "walked " + std::to_string(walked) + " records";
              if (boost::filesystem::file_size(path) != size) return "the reader's reads were logged";

              // ParsePerfLog reads the same file to write its report, and its reads must not be
              // logged either.
              perf::ParsePerfLog(path, report);
              perf::Flush();
              if (boost::filesystem::file_size(path) != size) return "the report's reads were logged";
              return "";
            }));
}

TEST(PerfLogFileName, NamesTheRoleProcessAndLocalTimeUnderTheBackupFolder) {
  // Expected shape of the name: the role, the process id, eight digits, T, and four digits, all
  // under PerfData of the backup folder as mapped through system_path.
  const std::string pattern = "^" + regex_escape(util::system_path("/tmp/OskelBackup/PerfData/Agent.")) +
                              std::to_string(::getpid()) + R"(\.\d{8}T\d{4}\.bin$)";
  const std::string name = perf::MakeLogFileName("Agent");
  EXPECT_TRUE(std::regex_match(name, std::regex(pattern))) << name;

  // With the zone fixed, the exact name is rebuilt from local time as day, month, four-digit year,
  // T, hour and minute.
  perf_test::scoped_tz_t zone("UTC0");
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  char stamp[16];
  std::strftime(stamp, sizeof(stamp), "%d%m%YT%H%M", &local);
  const std::string wan = perf::MakeLogFileName("WanSvc");
  EXPECT_EQ(util::system_path("/tmp/OskelBackup/PerfData/WanSvc.") + std::to_string(::getpid()) + "." +
                stamp + ".bin",
            wan);
}

// The initialisations write under the build's system root, in the fallback folder that the log's
// tests also use.
class PerfInit : public ::testing::Test {
 protected:
  // Each test loads an options file with CollectFileStat on and a 4096-byte buffer, which
  // InitAgentPerfLog then reads.
  void SetUp() override {
    options_path_ = dir_.file("OskelAgentConfig");
    std::ofstream(options_path_) << "CollectFileStat=1\nPerfBufSize=4096\n";
    options_.Load(options_path_);
  }

  // Declared first, so it is built before the other members and destroyed after them.
  fallback_folder_guard_t guard_{true};
  scoped_temp_dir_t dir_;
  std::string options_path_;
  CAgentOptions options_;
};

TEST_F(PerfInit, TheAgentStartsAWriterWhenAnyOptionIsOn) {
  log_lines_t lines;
  perf::InitAgentPerfLog(options_);
  ASSERT_TRUE(perf::IsPerfLogEnabled());
  const std::vector<std::string> enabled = lines.With("Performance log is enabled");
  ASSERT_EQ(1u, enabled.size());
  std::smatch match;
  // Pulls the path out of the enabled line. That path must begin with the backup folder's Agent.
  // prefix and must match the path the writer logged.
  ASSERT_TRUE(std::regex_match(enabled[0], match,
                               std::regex("         \\| Performance log is enabled, path: '(.*)'\\.")))
      << enabled[0];
  const std::string name = match[1];
  EXPECT_EQ(0u, name.find(util::system_path("/tmp/OskelBackup/PerfData/Agent.")));
  EXPECT_EQ(1u, lines.With("Performance logger path: [" + name + "]").size());
  // Both the backup folder and its PerfData sub-folder must be created as 0700.
  EXPECT_EQ(0700u, mode_of(fallback_folder_guard_t::folder()));
  EXPECT_EQ(0700u, mode_of(fallback_folder_guard_t::folder() + "/PerfData"));
  perf::Flush();
  expect_first_records(read_records(name));
  // The agent's event set after initialisation has 0x105 enabled and 0x1501 disabled.
  EXPECT_TRUE(perf::IsEventEnabled(0x105));
  EXPECT_FALSE(perf::IsEventEnabled(0x1501));
  // Releases the shared facade's writer before the test ends.
  perf::GetPerfFacade().DropWriter();
}

TEST_F(PerfInit, TheWanServiceStartsItsFixedSet) {
  log_lines_t lines;
  perf::InitWanSvcPerfLog();
  ASSERT_TRUE(perf::IsPerfLogEnabled());
  const std::vector<std::string> enabled = lines.With("Performance log is enabled");
  ASSERT_EQ(1u, enabled.size());
  EXPECT_NE(std::string::npos, enabled[0].find(util::system_path("/tmp/OskelBackup/PerfData/WanSvc.")));
  // The WAN-service initialiser takes no options; its event set has 0x1F05 on and 0x1501 off.
  EXPECT_TRUE(perf::IsEventEnabled(0x1F05));
  EXPECT_FALSE(perf::IsEventEnabled(0x1501));
  perf::GetPerfFacade().DropWriter();
}

TEST_F(PerfInit, APreparedBackupFolderIsRefusedAndNoWriterStarts) {
  const std::string folder = fallback_folder_guard_t::folder();
  ASSERT_TRUE(boost::filesystem::create_directories(folder));
  ::chmod(folder.c_str(), 0770);
  log_lines_t lines;
  perf::InitAgentPerfLog(options_);
  EXPECT_FALSE(perf::IsPerfLogEnabled());
  EXPECT_EQ(1u, lines.With("ERR |Failed to initialize performance log.").size());
  EXPECT_EQ(
      1u, lines.With("The log folder [" + folder + "] may be written by its group or by others (mode [770]).")
              .size());
  EXPECT_FALSE(perf_test::exists(folder + "/PerfData")) << "nothing is made inside a refused folder";
}

}  // namespace
