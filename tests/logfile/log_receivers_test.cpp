/*
 * Tests the logging::receiver helpers that choose, name, create and lock log files. It also covers
 * the fallback folder used when every configured path fails, and the stdout log. lock_holder_t
 * runs a child process that keeps locks on chosen paths, so the code under test meets names held
 * by another process and steps to numbered alternatives. FallbackFolder tests hold
 * fallback_folder_guard_t for their whole run and check which prepared folders are refused and
 * which error lines follow.
 */
#include "logfile/log_receivers.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "fallback_folder_guard.h"
#include "logfile/posix_log_file.h"
#include "logging/stdout_log_file.h"
#include "support/file_mode.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using logging::receiver::log_file_ptr_t;

// The temporary ofstream is flushed and closed at the end of the statement, so the file is
// complete when the call returns.
void write_file(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

// A child process that holds the log lock of each path until this object goes away. The lock
// belongs to a process, so only another process can make the log step to the next name.
class lock_holder_t {
 public:
  // Two pipes order the handshake. The child reports through `ready` whether it opened every path
  // ('y' or 'n'), then blocks reading `release` until the parent closes that pipe's write end in
  // the destructor. Each side closes the ends it does not use, so the child's read sees
  // end-of-file once the parent's end is closed.
  explicit lock_holder_t(const std::vector<std::string>& paths) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      // The soft limit on open descriptors is raised to the hard one. This lets the child hold the
      // 1000 files of ThousandLockedNamesAreTheEnd open at the same time.
      rlimit limit;
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = limit.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &limit);
      // Any exception while opening turns the status to 'n'. The opened files stay locked until
      // the child leaves through _exit, which skips the atexit handlers and static destructors
      // copied from the parent.
      char status = 'y';
      std::vector<std::unique_ptr<posix::posix_log_file_t>> files;
      try {
        for (const std::string& path : paths) files.emplace_back(new posix::posix_log_file_t(path));
      } catch (...) {
        status = 'n';
      }
      (void)!::write(ready[1], &status, 1);
      char byte;
      (void)!::read(release[0], &byte, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_fd_ = release[1];
    // status starts at 'n', so a child that dies before writing, leaving read at end-of-file,
    // still counts as a failure.
    char status = 'n';
    (void)!::read(ready[0], &status, 1);
    ::close(ready[0]);
    if (status != 'y') throw std::runtime_error("the child could not lock its files");
  }
  // Closing the release end wakes the child, which exits and drops its locks. waitpid reaps it, so
  // the files are unlocked before the next holder or check runs.
  ~lock_holder_t() {
    ::close(release_fd_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
};

// The table shows the naming rule. A ".log" ending, in any case, gets "_N" inserted before it. Any
// other extension is kept and "_N.log" is appended. A trailing dot is replaced by "_N", and a name
// without an extension gets "_N.log". A dot in a folder name is not taken for an extension.
// Candidate 0 is the path itself.
TEST(MakeAlternativeName, NameTable) {
  struct Case {
    const char* path;
    const char* number;
    const char* name;
  };
  const Case cases[] = {
      {"/x/a.log", "1", "/x/a_1.log"},       {"/x/a.LOG", "1", "/x/a_1.LOG"},
      {"/x/a.txt", "1", "/x/a.txt_1.log"},   {"/x/a.", "1", "/x/a_1"},
      {"/x/a", "12", "/x/a_12.log"},         {"/x.d/a", "2", "/x.d/a_2.log"},
      {"/x/a.logs", "3", "/x/a.logs_3.log"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.name, logging::receiver::make_alternative_name(c.path, c.number)) << c.path;
  EXPECT_EQ("/x/a.log", logging::receiver::make_candidate_name("/x/a.log", 0));
  EXPECT_EQ("/x/a_999.log", logging::receiver::make_candidate_name("/x/a.log", 999));
}

// Under umask 022, create_log_file still yields folders with mode 02775 and a file with 0664, so
// it cannot be relying on the mask alone. For an existing file, it restores 0664 and keeps the
// content.
TEST(CreateLogFile, CreatesFoldersAndKeepsContentWithMode0664) {
  scoped_temp_dir_t dir;
  scoped_umask_t mask(022);
  const std::string path = dir.file("logs/sub/x.log");
  logging::receiver::create_log_file(path);
  EXPECT_EQ(0664u, mode_of(path));
  EXPECT_EQ(02775u, mode_of(dir.file("logs")));
  EXPECT_EQ(02775u, mode_of(dir.file("logs/sub")));

  write_file(path, "kept");
  ::chmod(path.c_str(), 0600);
  logging::receiver::create_log_file(path);
  EXPECT_EQ(0664u, mode_of(path));
  EXPECT_EQ("kept", read_file(path));
}

// A symbolic link at the log path makes creation fail with ELOOP, and the target keeps both its
// mode 0600 and its content.
TEST(CreateLogFile, RefusesALinkAtThePath) {
  scoped_temp_dir_t dir;
  write_file(dir.file("target"), "secret");
  ::chmod(dir.file("target").c_str(), 0600);
  fs::create_symlink(dir.file("target"), dir.file("x.log"));
  try {
    logging::receiver::create_log_file(dir.file("x.log"));
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_EQ(
        "Too many levels of symbolic links\nCannot create a log file.\n--tr:Failed to create log file [" +
            dir.file("x.log") + "].",
        std::string(e.what()));
  }
  EXPECT_EQ(0600u, mode_of(dir.file("target")));
  EXPECT_EQ("secret", read_file(dir.file("target")));
}

class OpenLockedLogFile : public ::testing::Test {
 protected:
  scoped_temp_dir_t dir_;
};

// While the child locks a.log, open_locked_log_file returns a_1.log; the returned name matches the
// file's path and the mode is 0664. With a.log and a_1.log both held, it goes to a_2.log. Once the
// holders have exited, the plain name is chosen again.
TEST_F(OpenLockedLogFile, StepsToNumberedNamesWhileOthersHoldTheLock) {
  scoped_umask_t mask(022);
  const std::string path = dir_.file("a.log");
  {
    lock_holder_t holder({path});
    const auto opened = logging::receiver::open_locked_log_file(path, true);
    EXPECT_EQ(dir_.file("a_1.log"), opened.second);
    EXPECT_EQ(dir_.file("a_1.log"), opened.first->path());
    EXPECT_EQ(0664u, mode_of(dir_.file("a_1.log")));
  }
  {
    lock_holder_t holder({path, dir_.file("a_1.log")});
    EXPECT_EQ(dir_.file("a_2.log"), logging::receiver::open_locked_log_file(path, true).second);
  }
  EXPECT_EQ(path, logging::receiver::open_locked_log_file(path, true).second);
}

// Candidates 0 through 999 are all held, so the search gives up with "All log files are locked."
// and never creates a_1000.log.
TEST_F(OpenLockedLogFile, ThousandLockedNamesAreTheEnd) {
  const std::string path = dir_.file("a.log");
  std::vector<std::string> all;
  for (int index = 0; index < 1000; ++index)
    all.push_back(logging::receiver::make_candidate_name(path, index));
  lock_holder_t holder(all);
  try {
    logging::receiver::open_locked_log_file(path, true);
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("All log files are locked.", e.what());
  }
  EXPECT_FALSE(fs::exists(dir_.file("a_1000.log")));
}

// The first candidate lies under a regular file, so its folders cannot be made. make_file_log
// moves on to the second candidate and adds no line when that later path succeeds.
TEST(MakeFileLog, FirstPathThatCanBeCreatedWins) {
  scoped_temp_dir_t dir;
  write_file(dir.file("blocker"), "");
  std::vector<std::string> lines;
  const log_file_ptr_t receiver =
      logging::receiver::make_file_log({dir.file("blocker/logs/x.log"), dir.file("logs/y.log")}, true, lines);
  ASSERT_TRUE(receiver);
  EXPECT_EQ(dir.file("logs/y.log"), receiver->path());
  EXPECT_TRUE(lines.empty());
  receiver->write("line\n");
  EXPECT_EQ("line\n", read_file(dir.file("logs/y.log")));
}

// With no paths at all, make_file_log returns an empty pointer and appends two error lines after
// those already in the vector. The path is shown as "n/a".
TEST(MakeFileLog, ErrorsBecomeStartUpLines) {
  std::vector<std::string> lines = {"earlier"};
  EXPECT_FALSE(logging::receiver::make_file_log({}, true, lines));
  EXPECT_EQ((std::vector<std::string>{"earlier", "Error: Failed to initialize log [n/a].",
                                      "Error: Log paths list is empty."}),
            lines);
}

// With a null exception_ptr, the function throws its own message naming the path. With a stored
// failure, it rethrows that exception unchanged.
TEST(GetAlternativeLogPath, WithoutAFallbackPlaceTheLastFailureStands) {
  try {
    logging::receiver::get_alternative_log_path("x.log", nullptr);
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Failed to get alternative log path for path 'x.log'", e.what());
  }
  const std::exception_ptr failure = std::make_exception_ptr(exc::runtime_exc_t("first failure"));
  try {
    logging::receiver::get_alternative_log_path("x.log", failure);
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("first failure", e.what());
  }
}

// guard_ is declared before dir_, so it is constructed first, removing any fallback folder. It is
// destroyed last, after the temporary folder.
class FallbackFolder : public ::testing::Test {
 protected:
  void SetUp() override { write_file(dir_.file("blocker"), ""); }
  static std::string folder() { return fallback_folder_guard_t::folder(); }
  // Two candidates that both fail: their folders would lie below a regular file.
  std::vector<std::string> failing_paths() const {
    // Both paths lie below the regular file "blocker", so neither folder can be created.
    return {dir_.file("blocker/a/x.log"), dir_.file("blocker/b/y.log")};
  }

  fallback_folder_guard_t guard_{true};
  scoped_temp_dir_t dir_;
};

// When every candidate fails, the log opens in the fallback folder under the first candidate's
// file name, here x.log. The folder gets mode 0700 and the file 0664, and no error line is
// recorded. make_single_file_log takes the same route for a single path.
TEST_F(FallbackFolder, LogGoesToAPrivateFolderWhenEveryPathFails) {
  scoped_umask_t mask(022);
  std::vector<std::string> lines;
  const log_file_ptr_t receiver = logging::receiver::make_file_log(failing_paths(), false, lines);
  ASSERT_TRUE(receiver);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(folder() + "/x.log", receiver->path());
  EXPECT_EQ(0700u, mode_of(folder()));
  EXPECT_EQ(0664u, mode_of(folder() + "/x.log"));

  const log_file_ptr_t single =
      logging::receiver::make_single_file_log(dir_.file("blocker/c/z.log"), false, lines);
  ASSERT_TRUE(single);
  EXPECT_EQ(folder() + "/z.log", single->path());
}

// The link at the configured path is not followed, so the log lands in the fallback folder and the
// written line never reaches the link's target.
TEST_F(FallbackFolder, LinkAtTheLogPathLeavesItsTargetAlone) {
  write_file(dir_.file("target"), "secret");
  fs::create_symlink(dir_.file("target"), dir_.file("x.log"));
  std::vector<std::string> lines;
  const log_file_ptr_t receiver = logging::receiver::make_file_log({dir_.file("x.log")}, false, lines);
  ASSERT_TRUE(receiver);
  receiver->write("line\n");
  EXPECT_EQ(folder() + "/x.log", receiver->path());
  EXPECT_EQ("secret", read_file(dir_.file("target")));
}

// The prepared folder itself is 0700 and owned by the current user, so the failure comes from the
// link at x.log. It is reported as ELOOP after the first candidate's error line, and the target
// keeps its content.
TEST_F(FallbackFolder, LinkAtTheFallbackFileIsNeverFollowed) {
  fs::create_directories(folder());
  ::chmod(folder().c_str(), 0700);
  write_file(dir_.file("target"), "secret");
  fs::create_symlink(dir_.file("target"), folder() + "/x.log");
  std::vector<std::string> lines;
  // Even when the caller allows links, a file in the fallback folder is opened without following one.
  EXPECT_FALSE(logging::receiver::make_file_log(failing_paths(), false, lines));
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("Error: Failed to initialize log [" + dir_.file("blocker/a/x.log") + "].", lines[0]);
  EXPECT_EQ("Error: Too many levels of symbolic links\nPOSIX: Failed to create or open file [" + folder() +
                "/x.log].",
            lines[1]);
  EXPECT_EQ("secret", read_file(dir_.file("target")));
}

// Each case removes the folder, prepares it in one refused shape, and expects make_file_log to
// fail with a line naming the reason. The mode is printed in octal without leading zeros, for
// example 770 or 1777. For the link case, x.log must not appear in the link's target folder.
TEST_F(FallbackFolder, FolderPreparedBySomebodyElseIsRefused) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string reason;
  };
  const std::string other = dir_.file("elsewhere");
  const Case cases[] = {
      {"link",
       [&] {
         fs::create_directories(other);
         ::chmod(other.c_str(), 0700);
         fs::create_symlink(other, folder());
       },
       "The log folder [" + folder() + "] is a symbolic link."},
      {"group-writable",
       [&] {
         fs::create_directories(folder());
         ::chmod(folder().c_str(), 0770);
       },
       "The log folder [" + folder() + "] may be written by its group or by others (mode [770])."},
      {"other-writable",
       [&] {
         fs::create_directories(folder());
         ::chmod(folder().c_str(), 01777);
       },
       "The log folder [" + folder() + "] may be written by its group or by others (mode [1777])."},
      {"regular file", [&] { write_file(folder(), ""); },
       "The log folder [" + folder() + "] is not a directory."},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder());
    c.prepare();
    std::vector<std::string> lines;
    EXPECT_FALSE(logging::receiver::make_file_log(failing_paths(), true, lines)) << c.name;
    EXPECT_EQ(
        (std::vector<std::string>{"Error: Failed to initialize log [" + dir_.file("blocker/a/x.log") + "].",
                                  "Error: " + c.reason}),
        lines)
        << c.name;
    EXPECT_FALSE(fs::exists(other + "/x.log")) << c.name;
  }
}

// Giving the folder to another user needs privileges, so the test is skipped when chown fails. The
// other user is uid 1, or 2 when 1 is the current user.
TEST_F(FallbackFolder, FolderOfAnotherOwnerIsRefused) {
  fs::create_directories(folder());
  ::chmod(folder().c_str(), 0700);
  const uid_t other = ::geteuid() == 1 ? 2 : 1;
  if (::chown(folder().c_str(), other, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "cannot give the folder away";
  std::vector<std::string> lines;
  EXPECT_FALSE(logging::receiver::make_file_log(failing_paths(), true, lines));
  EXPECT_EQ((std::vector<std::string>{
                "Error: Failed to initialize log [" + dir_.file("blocker/a/x.log") + "].",
                "Error: The log folder [" + folder() + "] is owned by user [" + std::to_string(other) +
                    "], not by user [" + std::to_string(::geteuid()) + "]."}),
            lines);
}

// std::cout's buffer is swapped for a string stream to capture the output, and it is restored
// after the receiver is gone. The stdout log prints a 74-slash rule when made and again when
// destroyed. It reports an empty path, "\n" as terminator, and a size of 0 even after a write.
TEST(StdoutLog, FramedByRulesAndNeverRotated) {
  const std::string rule(74, '/');
  std::ostringstream captured;
  std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
  {
    std::vector<std::string> lines;
    const log_file_ptr_t receiver = logging::receiver::make_stdout_log(lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(rule + "\n", captured.str());
    receiver->write("record\n");
    EXPECT_EQ("", receiver->path());
    EXPECT_EQ("\n", receiver->terminator());
    EXPECT_EQ(0u, receiver->size());
  }
  std::cout.rdbuf(previous);
  EXPECT_EQ(rule + "\nrecord\n" + rule + "\n", captured.str());
}

}  // namespace
