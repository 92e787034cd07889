#include "logging/process_log.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/time.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "exc/exc_base.h"
#include "logfile/log_limits.h"
#include "logfile/log_rotation.h"
#include "logfile/posix_log_file.h"
#include "logging/line_format.h"
#include "support/memory_receiver.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"
#include "support/write_file.h"

namespace {

using logging_test::bodies;
using logging_test::body;
using logging_test::memory_receiver_t;
using logging_test::record_bodies;
using logging_test::split_lines;

const std::string kEmptyPrefix = "         | ";

struct private_log_t {
  // The size check comes from the log file back-end, as when the program starts its log.
  private_log_t() { logging::log_t::set_size_check(&logging::receiver::rotate_if_needed); }

  boost::shared_ptr<logging::log_t> log = boost::make_shared<logging::log_t>();
  boost::shared_ptr<memory_receiver_t> receiver = boost::make_shared<memory_receiver_t>();
  logging::line_format_ptr_t format = boost::make_shared<logging::format::line_format_t>("t");

  void info(const std::string& text) { log->write(logging::log_t::level_info, 0, format, text); }
};

std::string time_stamp(const std::string& record) { return record.substr(0, record.find(']') + 1); }

std::string gunzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    return "<cannot open " + path + ">";
  }
  std::string text;
  char buffer[65536];
  for (int read = 0; (read = gzread(file, buffer, sizeof(buffer))) > 0;) {
    text.append(buffer, static_cast<std::string::size_type>(read));
  }
  gzclose(file);
  return text;
}

TEST(ProcessLog, PendingRecordsComeOutInOrderAheadOfTheFirstLaterRecord) {
  private_log_t p;
  p.info("one");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  p.info("two");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  p.log->set_receiver(p.receiver);
  EXPECT_TRUE(p.receiver->records.empty()) << "attaching a receiver writes nothing by itself";

  p.info("three");
  ASSERT_EQ(3u, p.receiver->records.size());
  EXPECT_EQ((std::vector<std::string>{"t        | one", "t        | two", "t        | three"}),
            record_bodies(*p.receiver));
  // Each pended record keeps the time of its writing, not of its flush.
  EXPECT_NE(time_stamp(p.receiver->records[0]), time_stamp(p.receiver->records[1]));
  EXPECT_NE(time_stamp(p.receiver->records[1]), time_stamp(p.receiver->records[2]));
}

TEST(ProcessLog, ReceiverFailingDuringTheFlushLosesOnlyThePendingRecordItFailedOn) {
  private_log_t p;
  for (const char* text : {"1", "2", "3", "4", "5"}) {
    p.info(text);
  }
  // Record 3 fails: part of it may be in the file, so it is never handed over again; the pending
  // records after it and the record that started the flush follow.
  p.receiver->fail_at_write = 3;
  p.log->set_receiver(p.receiver);
  p.info("6");
  p.info("7");

  EXPECT_EQ((std::vector<std::string>{"t        | 1", "t        | 2", "t        | 4", "t        | 5",
                                      "t        | 6", "t        | 7"}),
            record_bodies(*p.receiver));
}

TEST(ProcessLog, ReceiverWhoseWriteThrowsLosesOnlyThatRecord) {
  private_log_t p;
  p.log->set_receiver(p.receiver);
  p.receiver->fail_writes = 1;
  p.info("lost");
  p.info("kept");
  EXPECT_EQ((std::vector<std::string>{"t        | kept"}), record_bodies(*p.receiver));
}

// Logs the given texts from inside its write of a record that ends in `trigger`, as a receiver whose
// own code logs would; counts the records of each write_records call.
class logging_receiver_t : public memory_receiver_t {
 public:
  void write(const std::string& text) override {
    if (!log_from_inside.empty() && text.size() >= trigger.size() &&
        text.compare(text.size() - trigger.size(), trigger.size(), trigger) == 0) {
      for (const std::string& inner : log_from_inside) p->info(inner);
    }
    memory_receiver_t::write(text);
  }
  void write_records(const std::string* batch, std::size_t count, std::size_t& written) override {
    batch_sizes.push_back(count);
    memory_receiver_t::write_records(batch, count, written);
  }

  private_log_t* p = nullptr;
  std::string trigger;
  std::vector<std::string> log_from_inside;
  std::vector<std::size_t> batch_sizes;
};

TEST(ProcessLog, RecordsLoggedByTheReceiverFollowItsRecordInOneCallAndAFailureLosesOnlyItsRecord) {
  private_log_t p;
  auto receiver = boost::make_shared<logging_receiver_t>();
  receiver->p = &p;
  receiver->trigger = "outer\n";
  receiver->log_from_inside = {"inner 1", "inner 2", "inner 3"};
  // The writes: "outer" (1), "inner 1" (2), "inner 2" (3, fails), "inner 3" (4).
  receiver->fail_at_write = 3;
  p.log->set_receiver(receiver);
  p.info("outer");

  EXPECT_EQ((std::vector<std::string>{"t        | outer", "t        | inner 1", "t        | inner 3"}),
            record_bodies(*receiver));
  // The three inner records were queued while the receiver wrote and handed over together; after the
  // failure the rest of them is handed over again.
  EXPECT_EQ((std::vector<std::size_t>{1, 3, 1}), receiver->batch_sizes);
}

// The size limit and the size check the log start-up hands the process log, for the scope; then the
// log file back-end's check again, as `private_log_t` sets it.
class size_check_scope_t {
 public:
  size_check_scope_t(logging::log_t::size_limit_t limit, logging::log_t::size_check_t check) {
    logging::log_t::set_size_limit(limit);
    logging::log_t::set_size_check(check);
  }
  ~size_check_scope_t() {
    logging::log_t::set_size_limit(nullptr);
    logging::log_t::set_size_check(&logging::receiver::rotate_if_needed);
  }
  size_check_scope_t(const size_check_scope_t&) = delete;
  size_check_scope_t& operator=(const size_check_scope_t&) = delete;
};

// A size limit of 1000 bytes: a tenth is 100.
constexpr uint64_t kSmallLimit = 1000;
uint64_t small_limit() { return kSmallLimit; }

// How many records the receiver held at each size check.
std::vector<std::size_t> g_records_at_check;
bool note_records_at_check(const logging::receiver_ptr_t& receiver, bool&) {
  g_records_at_check.push_back(dynamic_cast<const memory_receiver_t&>(*receiver).records.size());
  return false;
}

TEST(ProcessLog, GroupOfRecordsIsCheckedRightAfterEachRecordThatReachesATenthOfTheLimit) {
  // Every record here has between 50 and 99 bytes; the receiver's size stays 0.
  private_log_t p;
  const size_check_scope_t check(&small_limit, &note_records_at_check);
  g_records_at_check.clear();
  auto receiver = boost::make_shared<logging_receiver_t>();
  receiver->p = &p;
  receiver->trigger = "outer\n";
  for (int i = 1; i <= 5; ++i)
    receiver->log_from_inside.push_back("inner " + std::to_string(i) + std::string(12, '.'));
  p.log->set_receiver(receiver);
  p.log->set_rotation(true);
  p.info("outer");

  ASSERT_EQ(6u, receiver->records.size());
  // The five inner records were queued together; the size is checked after the 2nd, 4th and 6th
  // record, as if they had been written one by one.
  EXPECT_EQ((std::vector<std::size_t>{2, 4, 6}), g_records_at_check);
  EXPECT_EQ((std::vector<std::size_t>{1, 1, 2, 2}), receiver->batch_sizes);
}

// A log file in memory whose size is the bytes written to it.
class sized_receiver_t : public memory_receiver_t {
 public:
  void write(const std::string& text) override {
    memory_receiver_t::write(text);
    bytes += text.size();
    longest = std::max<uint64_t>(longest, text.size());
  }
  uint64_t size() const override { return bytes; }

  uint64_t bytes = 0;
  uint64_t longest = 0;
  // The sizes the file had when it was rotated.
  std::vector<uint64_t> rotated_at;
};

// A size limit of 4000 bytes: a tenth is 400.
constexpr uint64_t kFileLimit = 4000;
uint64_t file_limit() { return kFileLimit; }

// Rotates the file (starts it empty) once it has reached the limit, as the log file back-end does.
bool rotate_at_file_limit(const logging::receiver_ptr_t& receiver, bool&) {
  auto& file = dynamic_cast<sized_receiver_t&>(*receiver);
  if (file.bytes < kFileLimit) return false;
  file.rotated_at.push_back(file.bytes);
  file.bytes = 0;
  return true;
}

TEST(ProcessLog, LiveFilePassesItsLimitByAtMostTheRecordThatReachesIt) {
  private_log_t p;
  const size_check_scope_t check(&file_limit, &rotate_at_file_limit);
  auto file = boost::make_shared<sized_receiver_t>();
  // An existing file one byte short of its limit: the first record reaches it.
  file->bytes = kFileLimit - 1;
  p.log->set_receiver(file);
  p.log->set_rotation(true);
  // Records of 60 to 100 bytes: several between two checks by a tenth of the limit.
  for (int i = 0; i < 600; ++i) p.info(std::to_string(i) + std::string(i % 9 * 5, '.'));

  ASSERT_LE(10u, file->rotated_at.size());
  EXPECT_LT(file->rotated_at.front(), kFileLimit + file->longest) << "the file it found";
  for (uint64_t size : file->rotated_at) EXPECT_LT(size, kFileLimit + file->longest);
  EXPECT_LT(file->bytes, kFileLimit + file->longest);
}

TEST(ProcessLog, DropsRecordsWhenStoppedOrWithoutLineFormat) {
  private_log_t p;
  p.log->write(logging::log_t::level_info, 0, logging::line_format_ptr_t(), "no format");
  p.log->set_receiver(p.receiver);
  p.log->write(logging::log_t::level_info, 0, logging::line_format_ptr_t(), "no format");
  EXPECT_TRUE(p.receiver->records.empty());

  // Stopped before any receiver: neither the pended nor the later records are ever written.
  private_log_t q;
  q.info("pended");
  q.log->stop();
  q.info("after stop");
  q.log->set_receiver(q.receiver);
  q.info("with receiver");
  EXPECT_TRUE(q.receiver->records.empty());
}

TEST(ProcessLog, SizeCheckRunsEvery1000RecordsWithRotationOn) {
  private_log_t p;
  // Pending records flushed at once count one by one.
  for (int i = 0; i < 998; ++i) {
    p.info("pended");
  }
  p.log->set_receiver(p.receiver);
  p.log->set_rotation(true);
  p.info("999th");
  EXPECT_EQ(0, p.receiver->size_calls);
  p.info("1000th");
  EXPECT_EQ(1, p.receiver->size_calls);
  for (int i = 0; i < 999; ++i) {
    p.info("x");
  }
  EXPECT_EQ(1, p.receiver->size_calls);
  p.info("2000th");
  EXPECT_EQ(2, p.receiver->size_calls);

  private_log_t off;
  off.log->set_receiver(off.receiver);
  for (int i = 0; i < 2000; ++i) {
    off.info("x");
  }
  EXPECT_EQ(0, off.receiver->size_calls);
}

TEST(ProcessLog, WithoutTheLogFileBackEndThereIsNoSizeCheck) {
  private_log_t p;
  logging::log_t::set_size_check(nullptr);
  p.log->set_receiver(p.receiver);
  p.log->set_rotation(true);
  for (int i = 0; i < 2000; ++i) {
    p.info("x");
  }
  p.log->check_rotation();
  EXPECT_EQ(0, p.receiver->size_calls);
  EXPECT_EQ(2000u, p.receiver->records.size());
}

TEST(ProcessLog, FailingSizeCheckIsTriedAgain1000RecordsLater) {
  private_log_t p;
  p.log->set_receiver(p.receiver);
  p.log->set_rotation(true);
  p.receiver->fail_size = true;
  for (int i = 0; i < 1000; ++i) {
    p.info("x");
  }
  EXPECT_EQ(1, p.receiver->size_calls);
  for (int i = 0; i < 999; ++i) {
    p.info("y");
  }
  EXPECT_EQ(1, p.receiver->size_calls);
  p.info("z");
  EXPECT_EQ(2, p.receiver->size_calls);
  // The failing check cost no record.
  EXPECT_EQ(2000u, p.receiver->records.size());
}

int g_failed_checks = 0;
// An archive step that always fails, once the file has reached its limit.
bool fail_at_file_limit(const logging::receiver_ptr_t& receiver, bool&) {
  if (dynamic_cast<sized_receiver_t&>(*receiver).bytes < kFileLimit) return false;
  ++g_failed_checks;
  throw std::runtime_error("No space left on device");
}

TEST(ProcessLog, FailingSizeCheckAtTheLimitIsTriedAgainATenthOfTheLimitLater) {
  private_log_t p;
  const size_check_scope_t check(&file_limit, &fail_at_file_limit);
  g_failed_checks = 0;
  auto file = boost::make_shared<sized_receiver_t>();
  file->bytes = kFileLimit - 1;
  p.log->set_receiver(file);
  p.log->set_rotation(true);
  for (int i = 0; i < 100; ++i) p.info(std::to_string(i) + std::string(40, '.'));

  // The first record reaches the limit; after that a check per tenth of the limit written, not one
  // per record.
  const uint64_t written = file->bytes - (kFileLimit - 1);
  EXPECT_LE(g_failed_checks, static_cast<int>(1 + written / (kFileLimit / 10)));
  EXPECT_EQ(100u, file->records.size());
}

TEST(ProcessLog, CheckRotationCalledDirectlyPassesTheFailureOn) {
  private_log_t p;
  p.log->check_rotation();  // no receiver: nothing to check
  p.receiver = boost::make_shared<memory_receiver_t>("/x/y.log");
  p.receiver->fail_size = true;
  p.log->set_receiver(p.receiver);
  try {
    p.log->check_rotation();
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ("size failed\nUnable to validate log size limit. Log path: [/x/y.log].", std::string(e.what()));
  }
}

// Records of about 1.1 KiB: the 1000th of them takes the file past 1 MiB.
std::string big_record(int index) { return "r" + std::to_string(index) + " " + std::string(1100, 'x'); }

TEST(ProcessLog, RotationStartsTheNewFileWithTheResumeBlockAndHeaderLines) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("x.log");
  logging::receiver::log_limits_t::instance().set_max_size(0x100000);

  private_log_t p;
  p.log->set_receiver(boost::make_shared<posix::posix_log_file_t>(path));
  p.log->set_rotation(true);
  p.log->add_header_line("h1");
  for (int i = 0; i < 1001; ++i) {
    p.info(big_record(i));
  }

  const std::vector<std::string> archived = split_lines(gunzip(path + ".gz"));
  ASSERT_EQ(1003u, archived.size());
  EXPECT_EQ((std::vector<std::string>{kEmptyPrefix + "{", kEmptyPrefix + "  h1", kEmptyPrefix + "}"}),
            bodies(std::vector<std::string>(archived.begin(), archived.begin() + 3)));
  EXPECT_EQ("t        | " + big_record(999), body(archived.back()));

  const std::vector<std::string> fresh = split_lines(read_file(path));
  EXPECT_EQ(
      (std::vector<std::string>{kEmptyPrefix + "LOG: Resuming log session",
                                kEmptyPrefix + std::string(84, '='), kEmptyPrefix + "{",
                                kEmptyPrefix + "  h1", kEmptyPrefix + "}", "t        | " + big_record(1000)}),
      bodies(fresh));
}

// The process-wide rotation limits for the scope, then the ones it found (through the same clamping
// setters).
class rotation_limits_scope_t {
 public:
  rotation_limits_scope_t(uint64_t max_size, uint32_t max_count)
      : m_limits(logging::receiver::log_limits_t::instance()),
        m_saved_size(m_limits.get_max_size()),
        m_saved_count(m_limits.get_max_count()) {
    m_limits.set_max_size(max_size);
    m_limits.set_max_count(max_count);
  }
  ~rotation_limits_scope_t() {
    m_limits.set_max_size(m_saved_size);
    m_limits.set_max_count(m_saved_count);
  }
  rotation_limits_scope_t(const rotation_limits_scope_t&) = delete;
  rotation_limits_scope_t& operator=(const rotation_limits_scope_t&) = delete;

 private:
  logging::receiver::log_limits_t& m_limits;
  uint64_t m_saved_size;
  uint32_t m_saved_count;
};

// The archive a failed rotation kept beside the log under its temporary name, "" when there is none.
std::string kept_archive(const std::string& dir) {
  for (const boost::filesystem::directory_entry& entry : boost::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".tmp") return entry.path().string();
  }
  return "";
}

TEST(ProcessLog, RotationThatFailsOnceTheLogIsEmptiedStillStartsTheNewFileWithTheResumeBlock) {
  struct Case {
    std::string name;
    // Through the direct size check, which passes the failure on, else through the check after the
    // 1000th record, which drops it.
    bool direct_check;
  } const kCases[] = {
      {"the direct size check", true},
      {"the size check after the 1000th record", false},
  };
  for (const Case& c : kCases) {
    scoped_temp_dir_t dir;
    const std::string path = dir.file("x.log");
    const rotation_limits_scope_t limits(0x100000, 2);
    // A folder with a file in it where the oldest archive goes: the aging fails after the log has been
    // moved into the new archive.
    boost::filesystem::create_directory(dir.file("x.2.log.gz"));
    write_file(dir.file("x.2.log.gz/inside"), "x");

    private_log_t p;
    p.log->set_receiver(boost::make_shared<posix::posix_log_file_t>(path));
    p.log->set_rotation(!c.direct_check);
    p.log->add_header_line("h1");
    for (int i = 0; i < 1000; ++i) p.info(big_record(i));
    const std::string failure = c.direct_check ? what_of([&p] { p.log->check_rotation(); }) : "";
    p.info("next");

    const std::string kept = kept_archive(dir.path());
    ASSERT_FALSE(kept.empty()) << c.name;
    if (c.direct_check) {
      EXPECT_EQ("boost::filesystem::remove: Directory not empty: \"" + dir.file("x.2.log.gz") + "\"\n" +
                    "--tr:Cannot age file. File path: [" + path +
                    ".gz]. Extension: [.log.gz]. Ages limit: [2].\n" + "The rotated log is kept in [" + kept +
                    "].\n" + "Unable to validate log size limit. Log path: [" + path + "].",
                failure)
          << c.name;
    }
    const std::vector<std::string> archived = bodies(split_lines(gunzip(kept)));
    ASSERT_EQ(1003u, archived.size()) << c.name;
    EXPECT_EQ(kEmptyPrefix + "  h1", archived[1]) << c.name;
    EXPECT_EQ("t        | " + big_record(999), archived.back()) << c.name;
    EXPECT_EQ((std::vector<std::string>{kEmptyPrefix + "LOG: Resuming log session",
                                        kEmptyPrefix + std::string(84, '='), kEmptyPrefix + "{",
                                        kEmptyPrefix + "  h1", kEmptyPrefix + "}", "t        | next"}),
              bodies(split_lines(read_file(path))))
        << c.name;
  }
}

TEST(ProcessLog, RotationWhileFlushingPendingRecordsKeepsEachOnceAndInOrder) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("x.log");
  logging::receiver::log_limits_t::instance().set_max_size(0x100000);

  private_log_t p;
  for (int i = 0; i < 1500; ++i) {
    p.info(big_record(i));
  }
  p.log->set_receiver(boost::make_shared<posix::posix_log_file_t>(path));
  p.log->set_rotation(true);
  p.info("last");

  const std::vector<std::string> archived = bodies(split_lines(gunzip(path + ".gz")));
  ASSERT_EQ(1000u, archived.size());
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ("t        | " + big_record(i), archived[i]);
  }
  const std::vector<std::string> fresh = bodies(split_lines(read_file(path)));
  ASSERT_EQ(503u, fresh.size());
  EXPECT_EQ(kEmptyPrefix + "LOG: Resuming log session", fresh[0]);
  EXPECT_EQ(kEmptyPrefix + std::string(84, '='), fresh[1]);
  for (int i = 1000; i < 1500; ++i) {
    ASSERT_EQ("t        | " + big_record(i), fresh[i - 998]);
  }
  EXPECT_EQ("t        | last", fresh.back());
}

int64_t milliseconds_of(const timeval& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000 + time.tv_usec / 1000;
}

// Every time stamp, "[dd.mm.yyyy hh:mm:ss.mmm] ", that a line written between the two instants may
// carry.
std::set<std::string> stamps_between(const timeval& from, const timeval& to) {
  std::set<std::string> stamps;
  for (int64_t ms = milliseconds_of(from); ms <= milliseconds_of(to); ++ms) {
    stamps.insert(
        logging::format::detail::format_time_stamp(static_cast<time_t>(ms / 1000), (ms % 1000) * 1000));
  }
  return stamps;
}

// Sleeps until shortly before the end of a second and returns that second, read after the sleep. A
// sleep that returned late, past the end, is made again, aimed earlier by as much as it was late.
time_t wake_before_a_second_boundary() {
  int64_t lead_us = 10000;
  for (;;) {
    timeval now = {};
    ::gettimeofday(&now, nullptr);
    const int64_t sleep_us = 1000000 - lead_us - now.tv_usec;
    if (sleep_us > 0) ::usleep(static_cast<useconds_t>(sleep_us));
    timeval woke = {};
    ::gettimeofday(&woke, nullptr);
    if (woke.tv_sec == now.tv_sec) return woke.tv_sec;
    if (sleep_us > 0) {
      const int64_t late_us = (woke.tv_sec - now.tv_sec) * 1000000 + woke.tv_usec - now.tv_usec - sleep_us;
      lead_us = std::min<int64_t>(std::max(lead_us, late_us + 10000), 900000);
    }
  }
}

TEST(ProcessLog, TimeStampsFollowTheClockAcrossASecondBoundary) {
  private_log_t p;
  p.log->set_receiver(p.receiver);
  // Lines in a tight run from shortly before the end of a second until 200 of them were begun after
  // it, each between two readings of the clock. A run whose first line was begun after the end
  // already (the thread was held up after it woke) has seen no boundary and is made again.
  std::vector<std::pair<timeval, timeval>> brackets;
  time_t first_second = 0;
  while (brackets.empty() || brackets.front().first.tv_sec != first_second) {
    brackets.clear();
    p.receiver->records.clear();
    first_second = wake_before_a_second_boundary();
    int after_boundary = 0;
    while (after_boundary < 200) {
      timeval before = {}, after = {};
      ::gettimeofday(&before, nullptr);
      p.info("line " + std::to_string(brackets.size()));
      ::gettimeofday(&after, nullptr);
      brackets.emplace_back(before, after);
      if (before.tv_sec > first_second) ++after_boundary;
    }
  }
  ASSERT_EQ(brackets.size(), p.receiver->records.size());
  for (std::size_t i = 0; i < brackets.size(); ++i) {
    const std::string stamp = time_stamp(p.receiver->records[i]) + " ";
    const std::set<std::string> possible = stamps_between(brackets[i].first, brackets[i].second);
    ASSERT_EQ(1u, possible.count(stamp))
        << "line " << i << ": " << stamp << " outside " << *possible.begin() << " to " << *possible.rbegin();
  }
}

TEST(ProcessLog, FourThreadsIntoAFileLoseAndTearNoLine) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("threads.log");
  private_log_t p;
  p.log->set_receiver(boost::make_shared<posix::posix_log_file_t>(path));
  const int kThreads = 4;
  const int kRecords = 10000;
  // Every tenth record has two lines, which must stay together.
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&p, t] {
      for (int n = 0; n < kRecords; ++n) {
        const std::string id = "t" + std::to_string(t) + " n" + std::to_string(n);
        p.info(n % 10 == 9 ? id + " first\n" + id + " second" : id + " " + std::string(60, 'p'));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  const std::vector<std::string> lines = split_lines(read_file(path));
  ASSERT_EQ(static_cast<std::size_t>(kThreads * (kRecords + kRecords / 10)), lines.size());
  const std::regex layout(
      R"(^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}\] < *(\d+)> t        \| t(\d) n(\d+) (.*)$)");
  std::vector<int> next(kThreads, 0);
  std::vector<std::string> thread_ids(kThreads);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, layout)) << "line " << i << ": " << lines[i];
    const int t = std::stoi(match[2]);
    const int n = std::stoi(match[3]);
    const std::string rest = match[4];
    // Each line carries the id of the thread that logged it.
    if (thread_ids[t].empty()) thread_ids[t] = match[1];
    ASSERT_EQ(thread_ids[t], match[1].str()) << "line " << i;
    ASSERT_EQ(next[t], n) << "line " << i << ": " << lines[i];
    if (n % 10 == 9) {
      ASSERT_EQ("first", rest) << "line " << i;
      ASSERT_LT(i + 1, lines.size());
      ASSERT_EQ(body(lines[i]).substr(0, body(lines[i]).size() - 5) + "second", body(lines[i + 1]))
          << "line " << i + 1;
      ++i;
    } else {
      ASSERT_EQ(std::string(60, 'p'), rest) << "line " << i;
    }
    ++next[t];
  }
  EXPECT_EQ(std::vector<int>(kThreads, kRecords), next);
  EXPECT_EQ(std::set<std::string>(thread_ids.begin(), thread_ids.end()).size(),
            static_cast<std::size_t>(kThreads));
}

uint64_t rotation_limit() { return logging::receiver::log_limits_t::instance().get_max_size(); }

TEST(ProcessLog, FourThreadsAcrossRotationsKeepEveryRecordOnceAndStartEachNewFileWithTheResumeBlock) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("x.log");
  const uint64_t saved_max_size = logging::receiver::log_limits_t::instance().get_max_size();
  logging::receiver::log_limits_t::instance().set_max_size(0x100000);
  const size_check_scope_t limit(&rotation_limit, &logging::receiver::rotate_if_needed);
  private_log_t p;
  p.log->set_receiver(boost::make_shared<posix::posix_log_file_t>(path));
  p.log->set_rotation(true);
  // About 3.6 MiB: three rotations, which the other threads wait through with their records queued.
  const int kThreads = 4;
  const int kRecords = 800;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&p, t] {
      for (int n = 0; n < kRecords; ++n)
        p.info("t" + std::to_string(t) + " n" + std::to_string(n) + " " + std::string(1100, 'x'));
    });
  }
  for (std::thread& thread : threads) thread.join();
  logging::receiver::log_limits_t::instance().set_max_size(saved_max_size);

  // Oldest first: the numbered archives, the newest archive, the live file.
  std::vector<std::string> files;
  for (int number = 9; number >= 1; --number) {
    const std::string archive = dir.file("x." + std::to_string(number) + ".log.gz");
    if (::access(archive.c_str(), F_OK) == 0) files.push_back(gunzip(archive));
  }
  files.push_back(gunzip(path + ".gz"));
  files.push_back(read_file(path));
  ASSERT_LE(3u, files.size());

  const std::regex layout(R"(^t        \| t(\d) n(\d+) x{1100}$)");
  std::vector<int> next(kThreads, 0);
  for (std::size_t f = 0; f < files.size(); ++f) {
    // No file passed the limit by more than the record that reached it.
    EXPECT_LT(files[f].size(), 0x100000u + 1200u) << "file " << f;
    std::vector<std::string> lines = bodies(split_lines(files[f]));
    if (f > 0) {
      ASSERT_LE(2u, lines.size()) << "file " << f;
      EXPECT_EQ(kEmptyPrefix + "LOG: Resuming log session", lines[0]) << "file " << f;
      EXPECT_EQ(kEmptyPrefix + std::string(84, '='), lines[1]) << "file " << f;
      lines.erase(lines.begin(), lines.begin() + 2);
    }
    for (const std::string& line : lines) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(line, match, layout)) << "file " << f << ": " << line.substr(0, 80);
      const int t = std::stoi(match[1]);
      ASSERT_EQ(next[t], std::stoi(match[2])) << "file " << f << ": " << line.substr(0, 80);
      ++next[t];
    }
  }
  EXPECT_EQ(std::vector<int>(kThreads, kRecords), next);
}

// Runs `body` on a thread of its own and waits for it for as long as `progress` keeps changing; false
// once it has stood still for `stall`. The thread is then left running, so that a log that hangs fails
// the test instead of hanging it: what the body uses must be its own. Only a stall is a hang: the whole
// run takes many times longer under a sanitizer on a loaded machine.
bool ends_unless_stalled(std::chrono::seconds stall, const std::function<int()>& progress,
                         std::function<void()> body) {
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> end = ended->get_future();
  std::thread([body = std::move(body), ended] {
    body();
    ended->set_value();
  }).detach();
  int seen = progress();
  auto moved = std::chrono::steady_clock::now();
  while (end.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    const auto now = std::chrono::steady_clock::now();
    const int current = progress();
    if (current != seen) {
      seen = current;
      moved = now;
    } else if (now - moved >= stall) {
      return false;
    }
  }
  return true;
}

enum class size_check_fault_t {
  none,
  logs_one,
  logs_many,
  archive_fails_and_logs,
  rotates_and_logs,
  empties_then_fails_and_logs
};

// One row of the fault table: a record the receiver fails on, and what the size check does.
struct fault_case_t {
  std::string name;
  // The receiver fails on the record with this text ("" none), and on so many writes after it: a full
  // disk that gets room again.
  std::string fail_at;
  int fail_after = 0;
  // The receiver logs each failure, as a file whose write returns 0 does.
  bool logs_failures = false;
  size_check_fault_t size_check = size_check_fault_t::none;
  // While it writes the record with this text the receiver logs a group of records of its own.
  std::string group_at = "t0 n50";
};

struct fault_log_t;

// Keeps the records it accepts and counts their bytes as the file's size; fails and logs as the row says.
class fault_receiver_t : public memory_receiver_t {
 public:
  explicit fault_receiver_t(fault_log_t& log) : m_log(log) {}

  void write(const std::string& text) override;
  uint64_t size() const override {
    const std::lock_guard<std::mutex> guard(state_lock);
    return bytes;
  }

  mutable std::mutex state_lock;
  // The record texts it failed on.
  std::vector<std::string> refused;
  uint64_t bytes = 0;
  int fail_more = 0;

 private:
  fault_log_t& m_log;
};

// What a row runs against: a private log, its receiver, and the number of the size check's next record.
struct fault_log_t {
  explicit fault_log_t(const fault_case_t& row) : fault(row) {}

  void info(const std::string& text) { log->write(logging::log_t::level_info, 0, format, text); }

  fault_case_t fault;
  boost::shared_ptr<logging::log_t> log = boost::make_shared<logging::log_t>();
  logging::line_format_ptr_t format = boost::make_shared<logging::format::line_format_t>("t");
  boost::shared_ptr<fault_receiver_t> receiver = boost::make_shared<fault_receiver_t>(*this);
  std::atomic<int> check_records{0};
  // The test's own log calls that have returned: on the row's thread, then on each writing thread. A
  // call returns within milliseconds even when it writes for the others, so counts that stand still
  // for seconds mean a call that does not return.
  static constexpr int kMaxWriters = 4;
  std::atomic<int> returned[1 + kMaxWriters] = {};
};

// The text of a record: its line without time stamp, thread column and prefix.
std::string record_text(const std::string& record) {
  const std::string line = body(record.substr(0, record.find('\n')));
  return line.substr(line.find("| ") + 2);
}

const int kGroupSize = 5;

void fault_receiver_t::write(const std::string& text) {
  const std::string record = record_text(text);
  if (record == m_log.fault.group_at) {
    for (int i = 0; i < kGroupSize; ++i) m_log.info("inner " + std::to_string(i));
  }
  bool fail = false;
  {
    const std::lock_guard<std::mutex> guard(state_lock);
    if (fail_more > 0) {
      --fail_more;
      fail = true;
    } else if (record == m_log.fault.fail_at) {
      fail_more = m_log.fault.fail_after;
      fail = true;
    }
    if (fail) {
      refused.push_back(record);
    } else {
      bytes += text.size();
    }
  }
  if (fail) {
    if (m_log.fault.logs_failures) m_log.info("write failed on " + record);
    throw std::runtime_error("No space left on device");
  }
  memory_receiver_t::write(text);
}

fault_log_t* g_fault_log = nullptr;

// A size limit of 1000 bytes: records of about 50 bytes, a size check after every second one.
uint64_t fault_size_limit() { return 1000; }

bool fault_size_check(const logging::receiver_ptr_t&, bool& emptied) {
  fault_log_t& f = *g_fault_log;
  const auto log_check = [&f] { f.info("check " + std::to_string(f.check_records++)); };
  switch (f.fault.size_check) {
    case size_check_fault_t::none:
      return false;
    case size_check_fault_t::logs_one:
      log_check();
      return false;
    case size_check_fault_t::logs_many:
      for (int i = 0; i < 20; ++i) log_check();
      return false;
    case size_check_fault_t::archive_fails_and_logs:
      if (f.receiver->size() < fault_size_limit()) return false;
      // As the archive writer does when it cannot close its archive.
      f.info("Cannot close GZ archive [x.log.gz.tmp].");
      log_check();
      throw std::runtime_error("Unable to validate log size limit. Log path: [x.log].");
    case size_check_fault_t::rotates_and_logs: {
      if (f.receiver->size() < fault_size_limit()) return false;
      {
        const std::lock_guard<std::mutex> guard(f.receiver->state_lock);
        f.receiver->bytes = 0;
      }
      log_check();
      return true;
    }
    case size_check_fault_t::empties_then_fails_and_logs: {
      if (f.receiver->size() < fault_size_limit()) return false;
      {
        const std::lock_guard<std::mutex> guard(f.receiver->state_lock);
        f.receiver->bytes = 0;
      }
      emptied = true;
      // As the back-end does when the aging of the archives fails.
      log_check();
      throw std::runtime_error("Unable to validate log size limit. Log path: [x.log].");
    }
  }
  return false;
}

// Whether the texts of one kind ("pending ", "t0 n", "check ", ...) come with rising numbers, none
// twice; and the numbers seen.
bool rising(const std::vector<std::string>& texts, const std::string& kind, std::set<int>& seen) {
  int last = -1;
  for (const std::string& text : texts) {
    if (text.compare(0, kind.size(), kind) != 0) continue;
    const int number = std::stoi(text.substr(kind.size()));
    if (number <= last) return false;
    last = number;
    seen.insert(number);
  }
  return true;
}

const int kPending = 10;
const int kRecords = 200;

// Logs 10 records before the receiver is attached and 200 on each thread after, with the fault of the
// row, then runs the direct size check.
void log_fault_case(fault_log_t& f, int threads) {
  for (int i = 0; i < kPending; ++i) {
    f.info("pending " + std::to_string(i));
    ++f.returned[0];
  }
  f.log->set_receiver(f.receiver);
  f.log->set_rotation(true);
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t) {
    writers.emplace_back([&f, t] {
      for (int n = 0; n < kRecords; ++n) {
        f.info("t" + std::to_string(t) + " n" + std::to_string(n));
        ++f.returned[1 + t];
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  // Through the log's direct size check too, as the log start-up runs it.
  try {
    f.log->check_rotation();
  } catch (const std::exception&) {
  }
  ++f.returned[0];
}

// What went wrong in the records of a row once its log calls have returned, "" for nothing.
std::string check_fault_case(const std::shared_ptr<fault_log_t>& f, int threads) {
  std::vector<std::string> texts;
  for (const std::string& record : f->receiver->snapshot()) {
    const std::string text = record_text(record);
    if (text.compare(0, 4, "LOG:") != 0 && text != std::string(84, '=')) texts.push_back(text);
  }
  std::set<std::string> refused;
  {
    const std::lock_guard<std::mutex> guard(f->receiver->state_lock);
    refused.insert(f->receiver->refused.begin(), f->receiver->refused.end());
  }
  std::map<std::string, int> times;
  for (const std::string& text : texts) {
    if (++times[text] > 1 && text.compare(0, 13, "Cannot close ") != 0) return "twice: " + text;
  }
  // Every record the test logged is there, unless the receiver failed on it.
  const auto expect_all = [&](const std::string& kind, int count) -> std::string {
    std::set<int> seen;
    if (!rising(texts, kind, seen)) return "out of order: " + kind;
    for (int i = 0; i < count; ++i) {
      const std::string text = kind + std::to_string(i);
      if (seen.count(i) == 0 && refused.count(text) == 0) return "missing: " + text;
    }
    return "";
  };
  std::string wrong = expect_all("pending ", kPending);
  for (int t = 0; t < threads && wrong.empty(); ++t)
    wrong = expect_all("t" + std::to_string(t) + " n", kRecords);
  if (wrong.empty()) wrong = expect_all("inner ", kGroupSize);
  // What the size check logs is there at most once and in order; some of it may be dropped.
  std::set<int> checks;
  if (wrong.empty() && !rising(texts, "check ", checks)) wrong = "out of order: check";
  if (wrong.empty() && f->fault.size_check != size_check_fault_t::none && checks.empty())
    wrong = "no record of the size check";
  return wrong;
}

TEST(ProcessLog, FaultsOfTheReceiverAndTheSizeCheckNeitherHangNorRepeatNorLoseOtherRecords) {
  const fault_case_t kCases[] = {
      {"receiver fails at the first record of a group", "inner 0"},
      {"receiver fails at a middle record of a group", "inner 2"},
      {"receiver fails at the last record of a group", "inner 4"},
      {"receiver fails at the first pending record", "pending 0"},
      {"receiver fails at a middle pending record", "pending 5"},
      {"receiver fails at the last pending record", "pending 9"},
      {"disk full for a while from a middle pending record, each failure logged", "pending 5", 20, true},
      {"disk full for a while from a middle record of a group, each failure logged", "inner 2", 10, true},
      {"disk full from a record on, each failure logged", "t0 n20", 1000000, true},
      {"size check logs one record", "", 0, false, size_check_fault_t::logs_one},
      {"size check logs many records", "", 0, false, size_check_fault_t::logs_many},
      {"size check rotates, its archive step fails and logs", "", 0, false,
       size_check_fault_t::archive_fails_and_logs},
      {"size check rotates and logs", "", 0, false, size_check_fault_t::rotates_and_logs},
      {"size check empties the log, then fails and logs", "", 0, false,
       size_check_fault_t::empties_then_fails_and_logs},
      {"size check logs many records, receiver fails at a middle pending record", "pending 5", 0, false,
       size_check_fault_t::logs_many},
      {"size check's archive step fails and logs, disk full for a while", "pending 5", 20, true,
       size_check_fault_t::archive_fails_and_logs},
  };
  for (const fault_case_t& fault : kCases) {
    for (int threads : {1, fault_log_t::kMaxWriters}) {
      const std::string name = fault.name + ", " + std::to_string(threads) + " thread(s)";
      auto f = std::make_shared<fault_log_t>(fault);
      g_fault_log = f.get();
      const size_check_scope_t check(&fault_size_limit, &fault_size_check);
      const auto returned = [f, threads] {
        int sum = 0;
        for (int i = 0; i <= threads; ++i) sum += f->returned[i];
        return sum;
      };
      const std::chrono::seconds kStall(10);
      const bool ended = ends_unless_stalled(kStall, returned, [f, threads] { log_fault_case(*f, threads); });
      if (!ended) {
        std::string counts = std::to_string(f->returned[0]) + " of " + std::to_string(kPending + 1);
        for (int t = 0; t < threads; ++t)
          counts += ", " + std::to_string(f->returned[1 + t]) + " of " + std::to_string(kRecords);
        FAIL() << name << ": no log call has returned for " << kStall.count()
               << " s; calls returned on the row's thread, then on each writing thread: " << counts;
      }
      EXPECT_EQ("", check_fault_case(f, threads)) << name;
    }
  }
}

TEST(ProcessLog, RecordsLoggedWhileTheLogWritesOutsideAGroupAreWrittenBeforeTheCallReturns) {
  const size_check_scope_t check(&fault_size_limit, &fault_size_check);
  const std::vector<std::string> kGroup = {"t        | inner 0", "t        | inner 1", "t        | inner 2",
                                           "t        | inner 3", "t        | inner 4"};
  const std::vector<std::string> kArchiveFailure = {"t        | Cannot close GZ archive [x.log.gz.tmp].",
                                                    "t        | check 0"};
  struct Case {
    std::string name;
    size_check_fault_t size_check;
    // The receiver logs its group while it writes this record.
    std::string group_at;
    // Through the direct size check, else through a new header line.
    bool direct_check;
    std::vector<std::string> records;
  } const kCases[] = {
      {"a direct size check that rotates, the receiver logging as it writes the resume block",
       size_check_fault_t::rotates_and_logs,
       "LOG: Resuming log session",
       true,
       {}},
      {"a header line, the receiver logging as it writes it", size_check_fault_t::none, "  h1", false, {}},
      {"a direct size check whose archive step fails and logs", size_check_fault_t::archive_fails_and_logs,
       "", true, kArchiveFailure},
  };
  for (const Case& c : kCases) {
    fault_case_t fault;
    fault.size_check = c.size_check;
    fault.group_at = c.group_at;
    auto f = std::make_shared<fault_log_t>(fault);
    g_fault_log = f.get();
    f->receiver->bytes = fault_size_limit();
    f->log->set_receiver(f->receiver);
    std::string failure;
    try {
      if (c.direct_check) {
        f->log->check_rotation();
      } else {
        f->log->add_header_line("h1");
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    std::vector<std::string> written;
    for (const std::string& line : record_bodies(*f->receiver)) {
      if (line.find("| inner ") != std::string::npos || line.find("| check ") != std::string::npos ||
          line.find("| Cannot ") != std::string::npos)
        written.push_back(line);
    }
    if (c.size_check == size_check_fault_t::archive_fails_and_logs) {
      EXPECT_EQ("Unable to validate log size limit. Log path: [x.log].", failure) << c.name;
      EXPECT_EQ(c.records, written) << c.name;
    } else {
      EXPECT_EQ("", failure) << c.name;
      std::vector<std::string> expected = kGroup;
      if (c.size_check == size_check_fault_t::rotates_and_logs) expected.push_back("t        | check 0");
      std::sort(expected.begin(), expected.end());
      std::sort(written.begin(), written.end());
      EXPECT_EQ(expected, written) << c.name;
    }
  }
}

// A size check that always rotates, as one that finds the file at its limit.
bool always_rotates(const logging::receiver_ptr_t&, bool&) { return true; }

TEST(ProcessLog, WhatTheLogAddsItselfGoesOutInItsPlace) {
  const std::string kResume = kEmptyPrefix + "LOG: Resuming log session";
  const std::string kRule = kEmptyPrefix + std::string(84, '=');
  struct Case {
    std::string name;
    // The receiver logs "inner" while it writes the record with this text, and fails on the write with
    // this number (0: none).
    std::string trigger;
    int fail_at_write;
    // Logged before the receiver is attached, then the direct size check (or not), then "next".
    std::vector<std::string> pending;
    bool direct_check;
    std::vector<std::string> expected;
  } const kCases[] = {
      {"a rotation at start-up: the resume block at once, the pending records ahead of the next record",
       "",
       0,
       {"p1", "p2"},
       true,
       {kResume, kRule, "t        | p1", "t        | p2", "t        | next"}},
      {"a resume line the receiver fails on: the rest of the block, then what the receiver logged",
       "LOG: Resuming log session\n",
       1,
       {},
       true,
       {kRule, "t        | inner", "t        | next"}},
      {"a pending record the receiver fails on: what the receiver logged, then the records not reached",
       "p2\n",
       2,
       {"p1", "p2", "p3"},
       false,
       {"t        | p1", "t        | inner", "t        | p3", "t        | next"}},
  };
  for (const Case& c : kCases) {
    private_log_t p;
    const size_check_scope_t check(&small_limit, &always_rotates);
    auto receiver = boost::make_shared<logging_receiver_t>();
    receiver->p = &p;
    receiver->trigger = c.trigger;
    if (!c.trigger.empty()) receiver->log_from_inside = {"inner"};
    receiver->fail_at_write = c.fail_at_write;
    for (const std::string& text : c.pending) p.info(text);
    p.log->set_receiver(receiver);
    if (c.direct_check) p.log->check_rotation();
    p.info("next");
    EXPECT_EQ(c.expected, record_bodies(*receiver)) << c.name;
  }
}

TEST(ProcessLog, DepthNeverGoesBelowZeroAndStartsAtZeroOnEveryThread) {
  logging::log_t log;
  logging::thread_depth_t& counter = log.depth_counter();
  EXPECT_EQ(0, logging::get_thread_depth(counter));
  logging::decrement_thread_depth(counter);
  logging::decrement_thread_depth(counter);
  EXPECT_EQ(0, logging::get_thread_depth(counter));
  logging::increment_thread_depth(counter);
  logging::increment_thread_depth(counter);
  EXPECT_EQ(2, logging::get_thread_depth(counter));

  int other_thread_depth = -1;
  std::thread([&] { other_thread_depth = logging::get_thread_depth(counter); }).join();
  EXPECT_EQ(0, other_thread_depth);
  EXPECT_EQ(2, logging::get_thread_depth(counter));
}

TEST(ProcessLog, LogPathNeedsAReceiver) {
  private_log_t p;
  try {
    p.log->get_log_path();
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ("Value of the log path is unavailable: log is not initialized yet.", std::string(e.what()));
  }
  p.log->set_receiver(boost::make_shared<memory_receiver_t>("/a/b.log"));
  EXPECT_EQ("/a/b.log", p.log->get_log_path());
}

}  // namespace
