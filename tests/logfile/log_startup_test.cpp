/*
 * Tests how the process-wide log is started: from a path or from option text, with fallbacks when
 * a folder cannot be made or the path is a link, with a numbered name for a second process, and
 * with the crash logger's file path kept in step. Each test reads the log file, captured standard
 * output or a memory receiver back and compares the trailing record bodies, because pended records
 * and header lines come first. The log is a single process-wide object, so TearDown detaches the
 * receiver and turns masking and rotation off. Tests whose effect cannot be undone, or that need a
 * second process, run in a forked child.
 */
#include "logfile/log_startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/process_clock.h"
#include "exc/exc_base.h"
#include "logfile/fallback_folder_guard.h"
#include "logging/standard_sections.h"
#include "posixsignalsafelib/signal_log_target.h"
#include "support/memory_receiver.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "text/system_root.h"

namespace {

using logging_test::bodies;
using logging_test::memory_receiver_t;
using logging_test::record_bodies;
using logging_test::split_lines;
using lines_t = std::vector<std::string>;

// Every record body read back from a log starts with this column; the raw lines that
// parse_log_options returns do not.
const std::string kEmptyPrefix = "         | ";

std::string pid_line(pid_t pid) {
  return kEmptyPrefix + "LOG: Initializing log file for process with PID " + std::to_string(pid);
}

std::string crash_log_path() {
  const char* path = posixsignalsafelib::GetLogFilePath();
  return path == nullptr ? "<none>" : path;
}

bool contains(const lines_t& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The log option text of a path: the few characters of test paths that mean something there.
std::string pack(const std::string& path) {
  std::string packed;
  for (const char c : path) {
    switch (c) {
      case '_':
        packed += "__";
        break;
      case '-':
        packed += "_B";
        break;
      case ',':
        packed += "_A";
        break;
      case '+':
        packed += "_C";
        break;
      default:
        packed += c;
    }
  }
  return packed;
}

// The process log is process-wide: every test leaves it without a receiver and without masking.
class LogStartup : public ::testing::Test {
 protected:
  void TearDown() override {
    const auto log = logging::log_t::instance();
    // Leaves the singleton with no receiver, masking or rotation, so the next test starts from a
    // known state.
    log->set_receiver(logging::receiver_ptr_t());
    log->set_masking(false);
    log->set_rotation(false);
  }

  // Runs `body` in a forked child and returns its exit status; the child's log state stays its own.
  template <class Body>
  static int in_child(Body body) {
    // Flushes stdio before forking so buffered output is not written a second time by the child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      // _exit skips exit handlers and stdio flushing, so the child cannot run the parent's test
      // teardown or repeat its output.
      _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 255 marks a child that did not exit normally, for example one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  }
};

TEST_F(LogStartup, EmptyPathLogsToStandardOutputAfterThePendedRecords) {
  // Saved so the test can show that logging to standard output leaves the crash logger's path
  // unchanged.
  const std::string crash_path_before = crash_log_path();
  testing::internal::CaptureStdout();
  logging::default_section().info("pended before start");
  logging::init_log("", false, false, false, false);
  // Detaching the receiver before capture ends; the captured output then ends with a rule line
  // after the PID line.
  logging::log_t::instance()->set_receiver(logging::receiver_ptr_t());
  const lines_t out = bodies(split_lines(testing::internal::GetCapturedStdout()));

  // The first and last captured lines are rules of 74 slashes around the records.
  const std::string rule(74, '/');
  ASSERT_LE(4u, out.size());
  EXPECT_EQ(rule, out.front());
  EXPECT_EQ((lines_t{kEmptyPrefix + "pended before start", pid_line(getpid()), rule}),
            lines_t(out.end() - 3, out.end()));
  EXPECT_EQ(crash_path_before, crash_log_path());
}

TEST_F(LogStartup, MainsCallMasksAndLogsToTheFileItGaveTheCrashLogger) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("installer.log");
  logging::default_section().info("pended before start");
  // With these flags the log masks values ("pw" becomes four asterisks), is not a debug log, and
  // hands the same path to the crash logger.
  logging::init_log(path, false, true, true, true);

  EXPECT_EQ(path, logging::get_log_path());
  EXPECT_EQ(path, crash_log_path());
  EXPECT_EQ("****", logging::default_section().mask("pw"));
  EXPECT_FALSE(logging::is_debug_log());
  const lines_t lines = bodies(split_lines(read_file(path)));
  ASSERT_LE(2u, lines.size());
  EXPECT_EQ((lines_t{kEmptyPrefix + "pended before start", pid_line(getpid())}),
            lines_t(lines.end() - 2, lines.end()));
}

TEST_F(LogStartup, UncreatableFolderPutsTheLogUnderTheSystemTemporaryFolder) {
  // The fallback folder is shared with the other test programs of the build; the fallback-folder
  // tests remove and replace it while they hold the guard.
  const fallback_folder_guard_t guard(false);
  scoped_temp_dir_t dir;
  // A plain file where a folder is needed makes creating dir/blocker/logs fail.
  std::ofstream(dir.file("blocker")) << "a file where a folder should be";
  const std::string name = "startup-fallback-" + std::to_string(getpid()) + ".log";
  logging::init_log(dir.file("blocker") + "/logs/" + name, false, true, true, true);

  // The fallback keeps only the file name, under /tmp/OskelBackup resolved against the system
  // root.
  const std::string fallback = util::system_path("/tmp/OskelBackup/" + name);
  EXPECT_EQ(fallback, logging::get_log_path());
  EXPECT_EQ(fallback, crash_log_path());
  // Detaches before reading so the file is read without a receiver attached.
  logging::log_t::instance()->set_receiver(logging::receiver_ptr_t());
  EXPECT_TRUE(contains(bodies(split_lines(read_file(fallback))), pid_line(getpid())));
  // The fallback folder is shared, so the file is removed by its PID-specific name.
  std::remove(fallback.c_str());
}

TEST_F(LogStartup, SecondProcessWritesToTheNumberedNameWithItsOwnProcessId) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("x.log");
  logging::init_log(path, false, false, true, true);

  pid_t child_pid = 0;
  // The parent still holds x.log, so the child's start on the same path must pick x_1.log.
  const int status = in_child([&] {
    logging::init_log(path, false, false, true, true);
    return logging::get_log_path() == dir.file("x_1.log") ? 0 : 1;
  });
  EXPECT_EQ(0, status);

  const lines_t first = bodies(split_lines(read_file(path)));
  const lines_t second = bodies(split_lines(read_file(dir.file("x_1.log"))));
  EXPECT_TRUE(contains(first, pid_line(getpid())));
  ASSERT_FALSE(second.empty());
  const std::string child_line = second.back();
  // The PID is the last space-separated word of the child's last line.
  child_pid = std::stoi(child_line.substr(child_line.rfind(' ') + 1));
  EXPECT_NE(getpid(), child_pid);
  EXPECT_EQ(pid_line(child_pid), child_line);
}

TEST_F(LogStartup, ShutdownDropsEveryLaterRecord) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("x.log");
  // Runs in a child because shutdown_log is not undone, and after it neither info nor error
  // records reach the file.
  EXPECT_EQ(0, in_child([&] {
              logging::init_log(path, false, false, true, true);
              logging::default_section().info("before");
              logging::shutdown_log();
              logging::default_section().info("after");
              logging::default_section().error("after");
              return 0;
            }));
  const lines_t lines = bodies(split_lines(read_file(path)));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(kEmptyPrefix + "before", lines.back());
}

TEST_F(LogStartup, LinkAtTheLogPathIsNotFollowed) {
  scoped_temp_dir_t dir;
  std::ofstream(dir.file("target")) << "keep";
  const std::string name = "startup-link-" + std::to_string(getpid()) + ".log";
  // The PID in the link's name keeps it apart from other test programs that share the fallback
  // folder.
  ASSERT_EQ(0, symlink(dir.file("target").c_str(), dir.file(name).c_str()));
  logging::init_log(dir.file(name), false, true, true, true);
  logging::default_section().info("a line");

  // The log is placed somewhere other than the link; the test then removes a file of that name
  // from the fallback folder.
  EXPECT_NE(dir.file(name), logging::get_log_path());
  EXPECT_EQ("keep", read_file(dir.file("target")));
  std::remove(util::system_path("/tmp/OskelBackup/" + name).c_str());
}

TEST_F(LogStartup, CrashLoggerRefusalOfALongPathBecomesAnErrorLine) {
  scoped_temp_dir_t dir;
  std::string path = dir.path();
  // Segments of 200 characters push the path past 1023 bytes, the most the crash logger accepts.
  while (path.size() < 1024) {
    path += "/" + std::string(200, 'd');
  }
  path += "/x.log";
  const std::string crash_path_before = crash_log_path();
  logging::init_log(path, false, true, true, true);

  EXPECT_EQ(path, logging::get_log_path());
  // The refused path leaves the crash logger on its previous path, and the log reports the refusal
  // as an error line right after the PID line.
  EXPECT_EQ(crash_path_before, crash_log_path());
  const lines_t lines = bodies(split_lines(read_file(path)));
  EXPECT_EQ((lines_t{pid_line(getpid()), kEmptyPrefix + "Error: Failed to set the signal log file path [" +
                                             path + "]: the path is " + std::to_string(path.size()) +
                                             " bytes long, at most 1023 fit."}),
            lines_t(lines.end() - 2, lines.end()));
}

TEST_F(LogStartup, ParseLogOptions) {
  struct Case {
    std::string options;
    bool found;
    lines_t paths;
    bool cleanup;
    bool nofollow;
  };
  // Traced from the table: an empty item is skipped, "+x", "-y", "flush", "cout" and "cerr" are
  // not paths, "Debug" with a capital is a path, "_A" unpacks to a comma, and "nofollow" may sit
  // between two paths.
  const Case cases[] = {
      {"debug,,cleanup", false, {}, true, false},
      {"+x,-y,flush,cout,cerr", false, {}, false, false},
      {"Debug", true, {"Debug"}, false, false},
      {"a_Ab.log", true, {"a,b.log"}, false, false},
      {"/p.log,nofollow,/q.log", true, {"/p.log", "/q.log"}, false, true},
      {"", false, {}, false, false},
  };
  for (const Case& c : cases) {
    lines_t paths;
    lines_t lines;
    bool cleanup = false;
    bool nofollow = false;
    EXPECT_EQ(c.found, logging::parse_log_options(c.options, paths, lines, cleanup, nofollow)) << c.options;
    EXPECT_EQ(c.paths, paths) << c.options;
    EXPECT_EQ(c.cleanup, cleanup) << c.options;
    EXPECT_EQ(c.nofollow, nofollow) << c.options;
    // Every case returns exactly one line, the parsing notice, whatever the options.
    EXPECT_EQ(lines_t{"LOG: Parsing log parameters ..."}, lines) << c.options;
  }
  // The "debug" option of the first case left the process-wide debug setting on.
  EXPECT_TRUE(logging::is_debug_log());
}

TEST_F(LogStartup, OptionTextStartsTheLogAndNamesItsPath) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("opt-log.log");
  // pack turns the hyphen in "opt-log.log" into "_B"; the last three records are the parsing
  // notice, the PID line and the path line.
  logging::init_log_from_options(pack(path) + ",cleanup,nofollow", false);

  EXPECT_EQ(path, logging::get_log_path());
  const lines_t lines = bodies(split_lines(read_file(path)));
  EXPECT_EQ((lines_t{kEmptyPrefix + "LOG: Parsing log parameters ...", pid_line(getpid()),
                     kEmptyPrefix + "LOG: " + path}),
            lines_t(lines.end() - 3, lines.end()));
}

TEST_F(LogStartup, OptionTextWithoutPathDisablesTheLog) {
  const auto receiver = boost::make_shared<memory_receiver_t>();
  // With no path the log is disabled, yet its records are held and reach the memory receiver once
  // it is attached.
  logging::init_log_from_options("cout,-x", false);
  logging::log_t::instance()->set_receiver(receiver);
  logging::default_section().info("now attached");
  const lines_t lines = record_bodies(*receiver);
  ASSERT_LE(3u, lines.size());
  EXPECT_EQ((lines_t{kEmptyPrefix + "LOG: Parsing log parameters ...",
                     kEmptyPrefix + "LOG: <error, logs disabled>", kEmptyPrefix + "now attached"}),
            lines_t(lines.end() - 3, lines.end()));
}

TEST_F(LogStartup, SafeOptionStartReportsAFailureOnStandardOutput) {
  testing::internal::CaptureStdout();
  // "_Z" is not a known escape; the safe variant catches the failure and prints it as one line on
  // standard output.
  logging::init_log_from_options_safe("a_Z", false);
  EXPECT_EQ("Unable to create log,Failed to unpack log name string: Incorrect sequence: [Z].\n",
            testing::internal::GetCapturedStdout());
}

TEST_F(LogStartup, SetLogLimitsKeepsTheValuesAndPassesAFailingCheckOn) {
  // The limits are stored whether or not the check afterwards succeeds.
  logging::set_log_limits(5, 6);  // no receiver: the check has nothing to do
  EXPECT_EQ(std::make_pair(uint64_t{5}, uint32_t{6}), logging::log_t::instance()->get_limits());

  const auto receiver = boost::make_shared<memory_receiver_t>("/x/y.log");
  // fail_size makes the receiver's size check throw, which set_log_limits passes on with its own
  // context line.
  receiver->fail_size = true;
  logging::log_t::instance()->set_receiver(receiver);
  try {
    logging::set_log_limits(0x200000, 3);
    FAIL() << "no exception";
  } catch (const exc::exc_base_t& e) {
    EXPECT_EQ("size failed\nUnable to validate log size limit. Log path: [/x/y.log].", std::string(e.what()));
  }
  // The new values were stored before the failing check ran.
  EXPECT_EQ(std::make_pair(uint64_t{0x200000}, uint32_t{3}), logging::log_t::instance()->get_limits());
}

TEST_F(LogStartup, RecreateLogFileStartsTheFileAnew) {
  logging::recreate_log_file();  // no receiver: nothing to recreate

  scoped_temp_dir_t dir;
  const std::string path = dir.file("x.log");
  logging::init_log(path, false, true, true, true);
  logging::default_section().info("old");
  logging::recreate_log_file();
  logging::default_section().info("new");

  EXPECT_EQ(path, logging::get_log_path());
  EXPECT_TRUE(logging::log_t::instance()->is_masking());
  // The recreated file holds only the recreate notice and later records; "old" and the start lines
  // are gone, while masking is kept.
  EXPECT_EQ((lines_t{kEmptyPrefix + "LOG: Recreating log file ...", kEmptyPrefix + "new"}),
            bodies(split_lines(read_file(path))));
}

}  // namespace
