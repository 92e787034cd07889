/*
 * Checks the text report that ParsePerfLog writes from a binary performance log, and the
 * statistics behind it. Logs are built record by record with log_builder_t, written to a temporary
 * file and parsed, and the report is read back. restore_log supplies one restore command whose
 * reader figures have known numbers. FileStatPairing feeds single events straight into a
 * CFileStatCollector to show how enters and exits pair up per descriptor and thread. The round
 * trip writes real events through the facade, reads them back with CPerfLogReader and parses the
 * same file.
 */
#include "perf/perf_log_parser.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <list>
#include <string>
#include <thread>
#include <vector>

#include "base/process_clock.h"
#include "perf/file_stat.h"
#include "perf/perf_event.h"
#include "perf/perf_events.h"
#include "perf/perf_log_reader.h"
#include "perf/perf_test_support.h"
#include "perflog/perf_facade.h"
#include "support/file_mode.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "text/filetime.h"

namespace {

using namespace perf_test;

// 1 May 2024 12:34:56 UTC.
const uint64_t kStart = util::seconds_to_filetime(1714566896);
// File times count 100-nanosecond ticks, so one second is ten million of them; restore_log adds
// seconds * kSecond to kStart for the exit's time.
const uint64_t kSecond = 10000000;

// Fixture that writes a log to source_, parses it into output_ and returns the report text; each
// call overwrites both files.
class PerfLogParser : public ::testing::Test {
 protected:
  std::string report(const log_builder_t& log) {
    log.write_to(source_);
    perf::ParsePerfLog(source_, output_);
    return read_file(output_);
  }
  // The report up to its listing.
  std::string blocks(const log_builder_t& log) {
    const std::string text = report(log);
    // When the listing header is missing, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find("\n\nALL COMMANDS\n"));
  }

  // dir_ must be declared before source_ and output_: members are initialized in declaration order
  // and both paths are built from it.
  scoped_temp_dir_t dir_;
  const std::string source_ = dir_.file("log.bin");
  const std::string output_ = dir_.file("report.txt");
};

// A restore command from 100 to 2100 whose reader thread 7 reads `bytes` from descriptor 3 between
// 1000 and 1250 and flushes at 2000; descriptor `opened` was opened as /data/disk.img. `extra` comes
// just before the command's exit.
log_builder_t restore_log(uint64_t bytes, uint64_t seconds, int32_t opened = 3,
                          const log_builder_t& extra = log_builder_t()) {
  log_builder_t log;
  // The 516 record at 130 binds descriptor `opened` to the path; with any value other than 3, the
  // reads on descriptor 3 have no known file.
  log.add(100, 1025, 1, arg_text("RESTOREDISKCONTENT") + arg_file_time(kStart))
      .add(110, 1029, 1, arg_text("--disk") + arg_text("/dev/sda"))
      .add(120, 1281, 7)
      .add(130, 516, 7, arg_int32(opened) + arg_text("/data/disk.img"))
      .add(1000, 259, 7, arg_int32(3) + arg_int32(static_cast<int32_t>(bytes)))
      .add(1250, 260, 7, arg_int32(3))
      .add(2000, 263, 7, arg_int32(3));
  // extra goes after the flush at 2000 and before the exit, so a record in it that stops
  // processing keeps the exit from being reached.
  log.append(extra);
  // The exit's file time is kStart plus `seconds`; it becomes the End time and the span used for
  // the read speed.
  return log.add(2100, 1026, 1, arg_text("restoreDiskContent") + arg_file_time(kStart + seconds * kSecond));
}

// Without a restore command only the listing is written, one line per record with time, thread,
// name and arguments in order. An id without a name prints in decimal (0x7777 is 30583), thread -1
// prints signed, and a file time prints day first.
TEST_F(PerfLogParser, ALogWithoutRestoreCommandsIsOnlyListed) {
  const std::string text =
      report(log_builder_t()
                 .add(1234, 0x0103, 7, arg_int32(5) + arg_int32(4096))
                 .add(1300, 0x3606, 8, arg_uint64(18446744073709551615ull))
                 .add(1400, 0x7777, -1, arg_bool(1) + arg_bool(0) + arg_text("some text"))
                 .add(1500, 0x0104, 7, arg_file_time(kStart)));
  EXPECT_EQ(
      "\n\nALL COMMANDS\n"
      "            1234|         7|read (enter)                                 |         5|      4096|\n"
      "            1300|         8|PERFLOG_ONEDRIVE_CLIENT_MONITOR_ACTION_RESPONSE|18446744073709551615|\n"
      "            1400|        -1|30583                                        |true|false|some text|\n"
      "            1500|         7|read (exit)                                  |1/5/2024 12:34:56|\n",
      text);
}

TEST_F(PerfLogParser, ARestoreCommandGetsItsReaderStatistics) {
  const log_builder_t log = restore_log(1048576, 1);
  const std::string text = report(log);
  // Worked numbers: reader ticks run from the read at 1000 to the flush at 2000, so 1000. Read
  // ticks run from 1000 to 1250, so 250, which is 25%. Idle time is 1000 - 250 - 0 seek = 750.
  // 1,048,576 bytes over the one second between the file times gives 1Mb/s.
  EXPECT_EQ(
      "\n\nNEXT COMMAND: restoreDiskContent\n"
      "    Start time : 1/5/2024 12:34:56\n"
      "    End time : 1/5/2024 12:34:57\n"
      "    Arguments : \n"
      "        --disk\n"
      "        /dev/sda\n"
      "    Backup reader thread ID: 7\n"
      "    Total reader ticks : 1000\n"
      "    Total reader seek ticks : 0 (0% )\n"
      "    Total reader read ticks : 250 (25% )\n"
      "    Total bytes read : 1,048,576\n"
      "    Read speed : 1Mb/s\n"
      "    Total reader idle time  : 750 (75% )\n"
      "    statistic for /data/disk.img\n"
      "        Read ticks : 250 (25% )\n"
      "        Bytes read : 1,048,576\n"
      "\n\nALL COMMANDS\n",
      text.substr(0, text.find("ALL COMMANDS\n") + 13));
  // The listing holds its header line plus one line for each of the eight records restore_log
  // builds.
  EXPECT_EQ(1u + 8u, logging_test::split_lines(text.substr(text.find("ALL COMMANDS"))).size());
}

TEST_F(PerfLogParser, ReadSpeedNeedsAnEndAfterTheStart) {
  // 2 MiB over 2 seconds gives 1Mb/s.
  EXPECT_NE(std::string::npos, blocks(restore_log(2097152, 2)).find("\n    Read speed : 1Mb/s\n"));
  // 3 MiB over 2 seconds is 1.5 and still prints 1Mb/s, so the speed is cut to a whole number.
  EXPECT_NE(std::string::npos, blocks(restore_log(3 * 1048576, 2)).find("\n    Read speed : 1Mb/s\n"));
  // With no seconds between start and end, no speed line is written at all.
  EXPECT_EQ(std::string::npos, blocks(restore_log(2097152, 0)).find("Read speed"));
  // Zero bytes still print a total line.
  EXPECT_NE(std::string::npos, blocks(restore_log(0, 1)).find("\n    Total bytes read : 0\n"));
}

TEST_F(PerfLogParser, AFileNeverOpenedIsNotApplicable) {
  // Descriptor 4 is opened, but the reads use descriptor 3, whose path is unknown and printed as
  // n/a.
  EXPECT_NE(std::string::npos, blocks(restore_log(1048576, 1, 4)).find("\n    statistic for n/a\n"));
}

TEST_F(PerfLogParser, WithoutAReaderThreadThereIsNotEnoughData) {
  // Without the 1281 record that restore_log puts on thread 7, no reader thread is found. The
  // block shows -1 and a warning in place of statistics. With no exit record, the end time equals
  // the start time.
  const std::string text =
      report(log_builder_t()
                 .add(100, 1025, 1, arg_text("restoreDiskContent") + arg_file_time(kStart))
                 .add(200, 259, 7, arg_int32(3) + arg_int32(10))
                 .add(300, 260, 7, arg_int32(3)));
  EXPECT_EQ(
      "\n\nNEXT COMMAND: restoreDiskContent\n"
      "    Start time : 1/5/2024 12:34:56\n"
      "    End time : 1/5/2024 12:34:56\n"
      "    Arguments : \n"
      "    Backup reader thread ID: -1\n"
      "WARNING: NOT ENOUGH DATA\n\nALL COMMANDS\n",
      text.substr(0, text.find("ALL COMMANDS\n") + 13));
}

TEST_F(PerfLogParser, EveryRestoreCommandGetsItsOwnBlock) {
  log_builder_t log = restore_log(1048576, 1);
  log.add(3000, 1025, 1, arg_text("backup") + arg_file_time(kStart));
  // The backup command gets no block, while the all-lowercase restore name does, so the name is
  // matched without regard to case.
  log.add(3100, 1025, 1, arg_text("restorediskcontent") + arg_file_time(kStart));
  const std::string text = blocks(log);
  // Each search restarts one character past the previous match, so every header is counted once.
  size_t count = 0;
  for (size_t at = text.find("NEXT COMMAND"); at != std::string::npos;
       at = text.find("NEXT COMMAND", at + 1)) {
    ++count;
  }
  EXPECT_EQ(2u, count);
}

TEST_F(PerfLogParser, ARecordThatCannotBeCollectedEndsTheCollectionOnly) {
  log_lines_t lines;
  // A write enter without its descriptor.
  const std::string text = blocks(restore_log(1048576, 1, 3, log_builder_t().add(2050, 261, 7)));
  // The bad record yields exactly one error line.
  EXPECT_EQ(1u, lines.With("ERR |Unable to process the last perflog record.").size());
  // Reads collected before the bad record still appear in the block.
  EXPECT_NE(std::string::npos, text.find("\n    Total reader read ticks : 250 (25% )\n"));
  // The exit at 2100 follows the bad record, so the end time stays at the start time: collection
  // stopped, yet the report was still written.
  EXPECT_NE(std::string::npos, text.find("\n    End time : 1/5/2024 12:34:56\n"))
      << "the exit was not reached";
}

TEST_F(PerfLogParser, TheReportIsReplacedAndGetsItsMode) {
  // Under either umask the report ends up 0644 and holds only the new text, though the old file
  // was longer and 0600.
  for (mode_t mask : {mode_t(022), mode_t(0)}) {
    scoped_umask_t umask(mask);
    std::ofstream(output_) << "old report that is much longer than the new one";
    ::chmod(output_.c_str(), 0600);
    EXPECT_EQ("\n\nALL COMMANDS\n", report(log_builder_t()));
    EXPECT_EQ(0644u, mode_of(output_));
  }
  // The parent directories a and b do not exist yet and are created for the report.
  const std::string nested = dir_.file("a/b/report.txt");
  log_builder_t().write_to(source_);
  perf::ParsePerfLog(source_, nested);
  EXPECT_EQ("\n\nALL COMMANDS\n", read_file(nested));
}

TEST_F(PerfLogParser, FailuresAtConstructionNameBothPaths) {
  log_builder_t().write_to(source_);
  // No file can be created under /proc/self, so opening the report fails.
  const std::string unopenable = "/proc/self/report.txt";
  try {
    perf::ParsePerfLog(source_, unopenable);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    const std::string what = e.what();
    // The message keeps the inner cause and adds, after a "\n--tr:" line, the context naming both
    // paths.
    EXPECT_NE(std::string::npos, what.find("Cannot open performance report file [" + unopenable + "]."))
        << what;
    EXPECT_NE(std::string::npos,
              what.find("\n--tr:Failed to initialize performance log parser, source binary log '" + source_ +
                        "', path to parsed log '" + unopenable + "'."))
        << what;
  }
  // A missing source fails the same way and also names both paths.
  const std::string missing = dir_.file("missing.bin");
  try {
    perf::ParsePerfLog(missing, output_);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(
        std::string::npos,
        std::string(e.what()).find("\n--tr:Failed to initialize performance log parser, source binary log '" +
                                   missing + "', path to parsed log '" + output_ + "'."))
        << e.what();
  }
  // Neither failure leaves a report file at output_.
  EXPECT_FALSE(exists(output_));
}

// Statistics of single sequences of file events on descriptor 3, thread 7.
class FileStatPairing : public ::testing::Test {
 protected:
  // Builds a record on thread 7 whose length is the payload size and hands it to the collector as
  // a parsed event.
  void event(uint64_t time, int32_t id, const std::string& payload) {
    perf::SPerfRecordHeader header;
    header.time = time;
    header.id = id;
    header.length = static_cast<uint32_t>(payload.size());
    header.thread = 7;
    collector_.Process(
        boost::make_shared<perf::CPerfEvent>(header, cnt::array_t<char>(payload.begin(), payload.end())));
  }
  // Asking for descriptor 3 and thread 7 creates the statistic if no event made one, so the
  // getters always have an object.
  const perf::stat::CFilePerThreadStat& stat() { return *collector_.GetOrCreateThreadStat(3, 7); }

  perf::stat::CFileStatCollector collector_;
  // Every event here starts with descriptor 3 as its first argument.
  const std::string fd_ = arg_int32(3);
};

TEST_F(FileStatPairing, AnExitCountsItsEnterOnce) {
  // An enter at 10 with exits at 15 and 30 gives 5, not 20: the second exit has no open enter
  // left.
  event(10, 261, fd_ + arg_int32(8));
  event(15, 262, fd_);
  event(30, 262, fd_);
  EXPECT_EQ(5u, stat().GetWriteTime());

  event(40, 272, fd_ + arg_uint64(100));
  event(47, 273, fd_);
  event(60, 273, fd_);
  // The same for preallocate: 47 - 40 = 7, and the exit at 60 adds nothing.
  EXPECT_EQ(7u, stat().GetPreallocateTime());

  event(100, 259, fd_ + arg_int32(512));
  event(110, 260, fd_);
  event(120, 268, fd_);
  // The read from 100 to 110 gives 10; the 268 record at 120 adds no time.
  EXPECT_EQ(10u, stat().GetReadTime());
  EXPECT_EQ(512u, stat().GetBytesRead());

  event(200, 257, fd_ + arg_uint64(4096));
  event(203, 258, fd_);
  event(250, 258, fd_);
  // The seek from 200 to 203 gives 3. First and last time span all the events, from 10 to 250.
  EXPECT_EQ(3u, stat().GetSeekTime());
  EXPECT_EQ(10u, stat().GetFirstTime());
  EXPECT_EQ(250u, stat().GetLastTime());
}

TEST_F(FileStatPairing, AnExitNotLaterThanItsEnterAddsNoTimeButTheBytes) {
  event(100, 267, fd_ + arg_int32(-1));  // 4 GiB - 1 bytes, written as a 32-bit value
  event(100, 269, fd_);
  // Enter and exit at the same time add no read time, but the byte count is still taken, as an
  // unsigned 32-bit value.
  EXPECT_EQ(0u, stat().GetReadTime());
  EXPECT_EQ(0xFFFFFFFFu, stat().GetBytesRead());
  // Times then go backwards, 100 to 90 to 80. The write adds no time, each step back is summed
  // into the correction, and the adjusted start becomes the earliest time, 80.
  event(90, 261, fd_ + arg_int32(1));
  event(80, 262, fd_);
  EXPECT_EQ(0u, stat().GetWriteTime());
  EXPECT_EQ(20u, stat().GetBackwardCorrection()) << "two steps back: 100 to 90, 90 to 80";
  EXPECT_EQ(80u, stat().GetAdjustedStart());
}

TEST_F(FileStatPairing, ADescriptorOpenedTwiceKeepsTheLaterPath) {
  // Until a 516 record names it, descriptor 3 has no file.
  EXPECT_FALSE(collector_.FindFile(3));
  event(1, 516, fd_ + arg_text("/first"));
  event(2, 516, fd_ + arg_text("/second"));
  event(3, 516, arg_int32(4) + arg_text("/other"));
  ASSERT_TRUE(collector_.FindFile(3));
  // The second open of descriptor 3 replaced the first path.
  EXPECT_EQ("/second", collector_.FindFile(3)->GetPath());
  EXPECT_EQ("/other", collector_.FindFile(4)->GetPath());
  EXPECT_TRUE(collector_.GetThreadStats(7).empty()) << "opening alone makes no statistic";
  // The 263 and 1 events on descriptor 3 of thread 7 create a single statistic for that pair;
  // thread 8 has none.
  event(4, 263, fd_);
  event(5, 1, fd_);
  EXPECT_EQ(1u, collector_.GetThreadStats(7).size());
  EXPECT_TRUE(collector_.GetThreadStats(8).empty());
}

// What the writer writes, the reader reads back and the report lists.
TEST(PerfLogRoundTrip, TheReaderSeesExactlyWhatTheWriterWrote) {
  scoped_temp_dir_t dir;
  ::chmod(dir.path().c_str(), 0700);
  const std::string path = dir.file("x.bin");
  const int32_t kId = 0x3F07;
  // Enabling 0x1200 as well lets records of that group into the file. The three read first carry
  // ids 0x1203, 0x1202 and 0x1201, though no line here writes them.
  perf::GetPerfFacade().GetEventSet().EnableGroup(0x1200);
  perf::GetPerfFacade().GetEventSet().EnableGroup(kId);
  perf::GetPerfFacade().Start(path, 1 << 20);

  int32_t flag = 1;
  const perf::CPerfEventArg number(-5), big(1UL << 60), text(std::string("a text")),
      time{util::filetime_t(kStart)};
  // One event carries one argument of each kind: int32, uint64, text and file time.
  perf::WriteEvent(kId, number, big, text, time);
  // An argument can also be given raw as size, pointer and type; here a 4-byte bool.
  perf::WriteEvent(kId + 1,
                   std::list<perf::CPerfEventArgBase>{perf::CPerfEventArgBase(4, &flag, perf::EPerfArgBool)});
  uint32_t other_thread = 0;
  // The third event is written from another thread, so its header's thread id differs from the
  // others.
  std::thread([&] {
    other_thread = util::get_current_thread_id();
    perf::WriteEvent(kId + 2);
  }).join();
  perf::Flush();

  perf::CPerfLogReader reader(path);
  std::vector<boost::shared_ptr<perf::CPerfEvent>> events;
  // GetCurrentEvent is empty once ReadNext has passed the last record, which ends the loop.
  for (auto event = reader.GetCurrentEvent(); event; reader.ReadNext(), event = reader.GetCurrentEvent()) {
    events.push_back(event);
  }
  ASSERT_EQ(6u, events.size());
  EXPECT_EQ(0x1203, events[0]->GetId());
  EXPECT_EQ(2, events[0]->GetInt32(0));
  EXPECT_EQ(0x1202, events[1]->GetId());
  EXPECT_EQ(0x1201, events[2]->GetId());
  EXPECT_EQ(2u, events[2]->GetArgCount());

  const perf::CPerfEvent& all = *events[3];
  EXPECT_EQ(kId, all.GetId());
  ASSERT_EQ(4u, all.GetArgCount());
  EXPECT_EQ(-5, all.GetInt32(0));
  EXPECT_EQ(1ull << 60, all.GetUInt64(1));
  EXPECT_EQ("a text", all.GetText(2));
  EXPECT_EQ(kStart, all.GetFileTime(3).ticks());
  EXPECT_EQ(kId + 1, events[4]->GetId());
  EXPECT_TRUE(events[4]->GetBool(0));
  EXPECT_EQ(kId + 2, events[5]->GetId());
  EXPECT_EQ(0u, events[5]->GetArgCount());

  uint64_t previous = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    // Times never decrease across the file, and every record but the last carries this thread's
    // id.
    EXPECT_GE(events[i]->GetTime(), previous);
    previous = events[i]->GetTime();
    EXPECT_EQ(static_cast<int32_t>(i == 5 ? other_thread : util::get_current_thread_id()),
              events[i]->GetThreadId());
  }

  const std::string output = dir.file("report.txt");
  perf::ParsePerfLog(path, output);
  const std::vector<std::string> lines = logging_test::split_lines(read_file(output));
  // The report has two empty lines, the listing header and one line per record. The record with
  // all four kinds is therefore lines[6] (record index 3 plus 3), and the bool record is lines[7].
  // 1 << 60 prints as 1152921504606846976.
  ASSERT_EQ(3u + 6u, lines.size());
  EXPECT_EQ("ALL COMMANDS", lines[2]);
  EXPECT_NE(std::string::npos, lines[6].find("|        -5|1152921504606846976|a text|1/5/2024 12:34:56|"));
  EXPECT_NE(std::string::npos, lines[7].find("|true|"));
}

}  // namespace
