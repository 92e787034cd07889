/*
 * Tests the log size limits read from an options file, and the rotation that moves a full log into
 * a gzip archive and ages older archives into numbered names. The fixture gives each test a
 * temporary folder with a logs subfolder. It writes an options file to get loaded limits and opens
 * a locked receiver on x.log there. Each test calls rotate_if_needed and compares the folder's
 * entries by name and bytes. The listing helper never follows links, so a link or subfolder shows
 * as a marker instead of its content. Later tests cover a compression that throws, an aging step
 * that throws after the log was emptied, and a link at the archive name.
 */
#include "logfile/log_rotation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "exc/exc_base.h"
#include "exc/runtime_exc.h"
#include "logfile/log_limits.h"
#include "logfile/log_receivers.h"
#include "support/file_mode.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using logging::receiver::log_file_ptr_t;
using logging::receiver::log_limits_t;

void write_file(const std::string& path, const std::string& content) {
  // The temporary stream is closed at the end of the statement, so the bytes are on disk when the
  // call returns.
  std::ofstream(path, std::ios::binary) << content;
}

std::string gunzip(const std::string& path) {
  gzFile file = ::gzopen(path.c_str(), "rb");
  // Returns marker text instead of failing, so a mismatch in EXPECT_EQ names the path in its
  // message.
  if (file == nullptr) return "<cannot open " + path + ">";
  std::string content;
  char buffer[4096];
  int count = 0;
  while ((count = ::gzread(file, buffer, sizeof(buffer))) > 0) content.append(buffer, count);
  ::gzclose(file);
  // After the loop, a count of 0 means the end of the data and a negative count means gzread
  // reported an error.
  return count < 0 ? "<broken " + path + ">" : content;
}

// Names and raw bytes of a directory's entries ("<dir>" and "<link>" for those).
std::map<std::string, std::string> listing(const std::string& dir) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    // symlink_status instead of status, so a link is reported as a link and its target is never
    // read.
    const fs::file_status status = entry.symlink_status();
    entries[entry.path().filename().string()] = fs::is_symlink(status)     ? "<link>"
                                                : fs::is_directory(status) ? "<dir>"
                                                                           : read_file(entry.path().string());
  }
  return entries;
}

TEST(LogLimits, OptionsFileTable) {
  struct Case {
    const char* content;  // nullptr: no options file
    bool loaded;
    uint64_t size;
    uint32_t count;
  };
  // Traced from the table: a count of 5000 becomes 1000 and a count of -1 also becomes 1000, while
  // a size of 0 is kept. With a single key the file counts as not loaded: AgentMaxLogSize alone
  // still sets the size to 100, but AgentMaxLogCount alone leaves both defaults.
  const Case cases[] = {
      {"AgentMaxLogSize=100\nAgentMaxLogCount=5000\n", true, 100, 1000},
      {"AgentMaxLogSize = 100\nAgentMaxLogCount = -1\n", true, 100, 1000},
      {"AgentMaxLogSize=0\nAgentMaxLogCount=2\n", true, 0, 2},
      {"AgentMaxLogCount=3\n", false, 0xF00000, 10},
      {"AgentMaxLogSize=100\n", false, 100, 10},
      {nullptr, false, 0xF00000, 10},
  };
  for (const Case& c : cases) {
    // A fresh folder per case keeps an earlier case's file out of the nullptr case.
    scoped_temp_dir_t dir;
    if (c.content != nullptr) write_file(dir.file("OskelAgentConfig"), c.content);
    log_limits_t limits;
    limits.load(dir.file("OskelAgentConfig"));
    // The case's text (or "no file") is streamed into each failure message to tell the rows apart.
    const std::string name = c.content ? c.content : "no file";
    EXPECT_EQ(c.loaded, limits.is_loaded()) << name;
    EXPECT_EQ(c.size, limits.get_max_size()) << name;
    EXPECT_EQ(c.count, limits.get_max_count()) << name;
  }
}

TEST(LogLimits, DefaultsAndClampingSetters) {
  log_limits_t limits;
  EXPECT_FALSE(limits.is_loaded());
  EXPECT_EQ(0xF00000u, limits.get_max_size());
  EXPECT_EQ(10u, limits.get_max_count());
  // The setter raises a small size to a floor: 5 becomes 0x100000, while 0x200000 is kept. Counts
  // are capped at 1000, but 0 is kept.
  limits.set_max_size(5);
  EXPECT_EQ(0x100000u, limits.get_max_size());
  limits.set_max_size(0x200000);
  EXPECT_EQ(0x200000u, limits.get_max_size());
  limits.set_max_count(5000);
  EXPECT_EQ(1000u, limits.get_max_count());
  limits.set_max_count(0);
  EXPECT_EQ(0u, limits.get_max_count());
}

class LogRotation : public ::testing::Test {
 protected:
  // The logs folder must exist before open_log creates x.log inside it.
  void SetUp() override { fs::create_directories(logs()); }

  std::string logs() const { return dir_.file("logs"); }
  std::string log(const std::string& name) const { return dir_.file("logs/" + name); }

  // Every call rewrites the same options file and loads it into a fresh object, so each returned
  // copy keeps the values it was asked for.
  log_limits_t limits(uint64_t size, uint32_t count) const {
    write_file(dir_.file("options"), "AgentMaxLogSize=" + std::to_string(size) +
                                         "\nAgentMaxLogCount=" + std::to_string(count) + "\n");
    log_limits_t loaded;
    loaded.load(dir_.file("options"));
    return loaded;
  }

  log_file_ptr_t open_log() const {
    return logging::receiver::open_locked_log_file(log("x.log"), true).first;
  }

  scoped_temp_dir_t dir_;
};

TEST_F(LogRotation, RotatesFromExactlyTheLimitIntoAGzipArchive) {
  // With mask 022 an ordinary create would drop group write, so the expected 0664 shows that the
  // archive's mode is set explicitly.
  scoped_umask_t mask(022);
  const log_limits_t at_100 = limits(100, 10);
  const log_file_ptr_t receiver = open_log();
  const std::string first(99, 'a');
  receiver->write(first);
  // 99 bytes is below the limit of 100, so nothing rotates and no archive appears.
  EXPECT_FALSE(logging::receiver::rotate_if_needed(receiver, at_100));
  EXPECT_FALSE(fs::exists(log("x.log.gz")));

  receiver->write("b");
  // One more byte makes exactly 100, and reaching the limit is enough to rotate.
  EXPECT_TRUE(logging::receiver::rotate_if_needed(receiver, at_100));
  EXPECT_EQ(first + "b", gunzip(log("x.log.gz")));
  EXPECT_EQ(0664u, mode_of(log("x.log.gz")));
  EXPECT_EQ(0u, receiver->size());
  receiver->write("next\n");
  EXPECT_EQ("next\n", read_file(log("x.log")));
  // Only x.log and x.log.gz remain: no temporary or numbered file is left behind.
  EXPECT_EQ(2u, listing(logs()).size());
}

TEST_F(LogRotation, SizeLimitZeroNeverRotates) {
  // A size limit of 0 turns rotation off, so even 5000 bytes stay in the single log file.
  const log_limits_t never = limits(0, 10);
  const log_file_ptr_t receiver = open_log();
  receiver->write(std::string(5000, 'a'));
  EXPECT_FALSE(logging::receiver::rotate_if_needed(receiver, never));
  EXPECT_EQ(1u, listing(logs()).size());
}

TEST_F(LogRotation, TwelveRotationsKeepTheNewestAndTenNumberedArchives) {
  const log_limits_t at_100 = limits(100, 10);
  const log_file_ptr_t receiver = open_log();
  // Each round writes exactly 100 bytes, so every round must rotate.
  for (int rotation = 1; rotation <= 12; ++rotation) {
    std::string content = "rotation " + std::to_string(rotation);
    content.resize(100, '.');
    receiver->write(content);
    ASSERT_TRUE(logging::receiver::rotate_if_needed(receiver, at_100)) << rotation;
  }
  std::map<std::string, std::string> archives;
  for (const auto& entry : listing(logs())) {
    // The first 11 characters are enough to identify a round: "rotation 12" fills them and
    // "rotation 2" is followed by a padding dot.
    archives[entry.first] = entry.first == "x.log" ? entry.second : gunzip(log(entry.first)).substr(0, 11);
  }
  std::map<std::string, std::string> expected = {{"x.log", ""}, {"x.log.gz", "rotation 12"}};
  for (int number = 1; number <= 10; ++number) {
    // After 12 rounds x.log.gz holds round 12 and x.N.log.gz holds round 12-N, so x.10.log.gz
    // holds round 2 and round 1 is gone.
    expected["x." + std::to_string(number) + ".log.gz"] = "rotation " + std::to_string(12 - number);
    expected["x." + std::to_string(number) + ".log.gz"].resize(11, '.');
  }
  EXPECT_EQ(expected, archives);
}

// A receiver at its limit whose content cannot be moved into the archive.
class failing_receiver_t : public logging::receiver::log_file_t {
 public:
  // size always reports 200, above the test limit of 100, so every rotate_if_needed call tries to
  // compress, and compress_to always throws.
  explicit failing_receiver_t(const std::string& path) : log_file_t(path) {}
  void write(const std::string&) override {}
  std::string path() const override { return m_path; }
  std::string terminator() const override { return m_terminator; }
  uint64_t size() const override { return 200; }
  void compress_to(const boost::shared_ptr<util::zip_writer_t>&) override {
    throw exc::runtime_exc_t("disk full");
  }
};

TEST_F(LogRotation, FailingCompressionLeavesEveryArchiveAsItWas) {
  const log_limits_t at_100 = limits(100, 10);
  write_file(log("x.log.gz"), "newest");
  for (int number = 1; number <= 10; ++number) {
    write_file(log("x." + std::to_string(number) + ".log.gz"), "archive " + std::to_string(number));
  }
  const std::map<std::string, std::string> before = listing(logs());
  const log_file_ptr_t receiver = boost::make_shared<failing_receiver_t>(log("x.log"));
  bool emptied = false;
  // Twelve attempts show that repeated failures do not shift the archives one step at a time.
  for (int attempt = 0; attempt < 12; ++attempt) {
    try {
      logging::receiver::rotate_if_needed(receiver, at_100, emptied);
      FAIL() << "no exception";
    } catch (const exc::exc_base_t& e) {
      // what() joins the entries with newlines: the cause from compress_to first, then the context
      // added by rotate_if_needed.
      EXPECT_EQ("disk full\nUnable to validate log size limit. Log path: [" + log("x.log") + "].",
                std::string(e.what()));
    }
  }
  EXPECT_FALSE(emptied) << "the log still holds its content";
  EXPECT_EQ(before, listing(logs()));
}

TEST_F(LogRotation, AgingFailureAfterTheLogWasEmptiedKeepsTheNewArchive) {
  // A count of 2 with a non-empty folder at x.2.log.gz makes the aging of the existing x.log.gz
  // fail after the new archive was written.
  const log_limits_t at_100 = limits(100, 2);
  write_file(log("x.log.gz"), "newest");
  fs::create_directory(log("x.2.log.gz"));
  write_file(log("x.2.log.gz/inside"), "x");
  const log_file_ptr_t receiver = open_log();
  const std::string content(150, 'c');
  receiver->write(content);
  bool emptied = false;
  try {
    logging::receiver::rotate_if_needed(receiver, at_100, emptied);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    std::string kept;
    for (const auto& entry : listing(logs())) {
      // The new archive survives under a name ending in ".tmp", found here by suffix because the
      // rest of its name is not fixed.
      if (entry.first.size() > 4 && entry.first.compare(entry.first.size() - 4, 4, ".tmp") == 0)
        kept = entry.first;
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(content, gunzip(log(kept)));
    const std::vector<exc::exc_entry_t>& entries = e.get_entries();
    // The last three entries are, in order, the aging error, where the rotated content was kept,
    // and the rotate_if_needed context.
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ("Cannot age file. File path: [" + log("x.log.gz") + "]. Extension: [.log.gz]. Ages limit: [2].",
              entries[entries.size() - 3].text);
    EXPECT_EQ("The rotated log is kept in [" + log(kept) + "].", entries[entries.size() - 2].text);
    EXPECT_EQ("Unable to validate log size limit. Log path: [" + log("x.log") + "].", entries.back().text);
  }
  EXPECT_TRUE(emptied) << "the process log starts the new log with its resume block";
  EXPECT_EQ(0u, receiver->size());
  // x.log.gz keeps its old bytes and no x.1.log.gz appears, so the failed aging did not move
  // anything.
  EXPECT_EQ("newest", read_file(log("x.log.gz")));
  EXPECT_FALSE(fs::exists(log("x.1.log.gz")));
}

TEST_F(LogRotation, LinkAtTheArchiveNameLeavesItsTargetAlone) {
  const log_limits_t at_100 = limits(100, 10);
  // A distinct content and mode 0600 on the target reveal any write or chmod through the link.
  write_file(dir_.file("target"), "secret");
  ::chmod(dir_.file("target").c_str(), 0600);
  fs::create_symlink(dir_.file("target"), log("x.log.gz"));
  const log_file_ptr_t receiver = open_log();
  receiver->write(std::string(100, 'a'));
  ASSERT_TRUE(logging::receiver::rotate_if_needed(receiver, at_100));
  EXPECT_EQ("secret", read_file(dir_.file("target")));
  EXPECT_EQ(0600u, mode_of(dir_.file("target")));
  EXPECT_EQ(std::string(100, 'a'), gunzip(log("x.log.gz")));
  // The link itself is aged to x.1.log.gz, and the new archive is written as a regular file at
  // x.log.gz.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(log("x.1.log.gz"))));
}

TEST_F(LogRotation, MakingAFileLogRotatesAnOversizedLogAtOnce) {
  // Uses the process-wide limits, which make_file_log reads from the system root's options file,
  // so a size of 0 there turns rotation off and the test is skipped.
  const uint64_t max_size = log_limits_t::instance().get_max_size();
  if (max_size == 0) GTEST_SKIP() << "the options file of the system root turns rotation off";
  write_file(log("x.log"), "");
  // Extends the empty file to exactly max_size zero bytes, which is exactly the rotation
  // threshold.
  ASSERT_EQ(0, ::truncate(log("x.log").c_str(), static_cast<off_t>(max_size)));
  std::vector<std::string> lines;
  const log_file_ptr_t receiver = logging::receiver::make_file_log({log("x.log")}, true, lines);
  ASSERT_TRUE(receiver);
  // Rotation at creation adds no entries to the output lines, leaves an empty log, and the archive
  // holds all max_size zero bytes.
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(0u, receiver->size());
  EXPECT_EQ(std::string(max_size, '\0'), gunzip(log("x.log.gz")));
}

}  // namespace
