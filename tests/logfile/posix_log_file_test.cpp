/*
 * Tests the POSIX log file and its path and options helpers. It covers locking across processes,
 * the 0664 mode of files it creates, appending to existing files, refusing a link at the path, and
 * moving the content into a gzip archive, with the log kept whole when that fails. lock_holder_t
 * forks a child that opens and locks the file, reports over one pipe, and holds the lock until the
 * parent closes a second pipe. Other tests open a log in a temporary folder and check the bytes on
 * disk or the exception text.
 */
#include "logfile/posix_log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "exc/errno_exc.h"
#include "exc/file_locked_exc.h"
#include "io/zip_writer.h"
#include "posix/flock.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"
#include "text/system_root.h"

namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened fails the current test and yields an empty string.
std::string gunzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  EXPECT_NE(nullptr, file) << path;
  if (file == nullptr) return std::string();
  std::string text;
  char buffer[4096];
  int count;
  while ((count = gzread(file, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(count));
  gzclose(file);
  return text;
}

// A second process that holds the lock of a file until it is released.
class lock_holder_t {
 public:
  // The ready pipe carries the child's result to the parent, and the release pipe's closing tells
  // the child to exit.
  explicit lock_holder_t(const std::string& path) {
    int ready[2], release[2];
    EXPECT_EQ(0, ::pipe(ready));
    EXPECT_EQ(0, ::pipe(release));
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0664);
      // Sends '1' only when both the open and the lock succeeded, so the parent's check fails if
      // the child holds no lock.
      const char ok = (fd != -1 && posix::flock(fd, 6) == 0) ? '1' : '0';
      (void)::write(ready[1], &ok, 1);
      char byte;
      (void)::read(release[0], &byte, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_fd_ = release[1];
    char ok = '0';
    EXPECT_EQ(1, ::read(ready[0], &ok, 1));
    EXPECT_EQ('1', ok);
    ::close(ready[0]);
  }
  ~lock_holder_t() {
    ::close(release_fd_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_;
  int release_fd_;
};

TEST(PosixLogFile, FileLockedByAnotherProcessIsReported) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("a.log");
  lock_holder_t holder(path);
  try {
    posix::posix_log_file_t log(path);
    FAIL() << "no exception";
  } catch (const exc::file_locked_exc_t& e) {
    EXPECT_STREQ(("File [" + path + "] is locked.").c_str(), e.what());
    EXPECT_EQ(path, e.get_path());
  }
}

TEST(PosixLogFile, SecondLogInTheSameProcessIsNotLockedOut) {
  scoped_temp_dir_t dir;
  posix::posix_log_file_t first(dir.file("a.log"));
  // A second log on the same file inside this process is not refused by the first one's lock.
  EXPECT_NO_THROW(posix::posix_log_file_t second(dir.file("a.log")));
}

TEST(PosixLogFile, NewFileIs0664WhateverTheMask) {
  scoped_temp_dir_t dir;
  // Mask 022 would strip group write from an ordinary create, so 0664 on new.log shows that the
  // mode is set explicitly.
  const mode_t old_mask = ::umask(022);
  {
    posix::posix_log_file_t log(dir.file("new.log"));
    put_file(dir.file("old.log"), "x");
    ::chmod(dir.file("old.log").c_str(), 0600);
    posix::posix_log_file_t existing(dir.file("old.log"));
  }
  ::umask(old_mask);
  struct stat info;
  ASSERT_EQ(0, ::stat(dir.file("new.log").c_str(), &info));
  EXPECT_EQ(0664u, info.st_mode & 07777);
  ASSERT_EQ(0, ::stat(dir.file("old.log").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 07777);  // a file it did not create keeps its mode
}

TEST(PosixLogFile, ExistingFileIsAppendedTo) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("a.log");
  put_file(path, "line 1\n");
  {
    posix::posix_log_file_t log(path);
    log.write("line 2\n");
    // The size counts the existing 7 bytes plus the 7 just written.
    EXPECT_EQ(14u, log.size());
    EXPECT_EQ(path, log.path());
    EXPECT_EQ("\n", log.terminator());
  }
  EXPECT_EQ("line 1\nline 2\n", file_bytes(path));
}

TEST(PosixLogFile, SymbolicLinkAtThePathIsRefused) {
  scoped_temp_dir_t dir;
  const std::string target = dir.file("target");
  const std::string link = dir.file("a.log");
  boost::filesystem::create_symlink(target, link);
  // Opening through the link fails with ELOOP, and the link's target is not created.
  EXPECT_EQ(std::string(std::strerror(ELOOP)) + "\nPOSIX: Failed to create or open file [" + link + "].",
            what_of([&] { posix::posix_log_file_t log(link); }));
  EXPECT_FALSE(boost::filesystem::exists(target));
}

TEST(PosixLogFile, CompressMovesTheContentIntoTheArchiveAndEmptiesTheLog) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("a.log");
  // A distinct first and last line around more than 3 MiB show that the whole content, not a
  // prefix, reaches the archive.
  const std::string old_content = "first\n" + std::string(3 * 1048576 + 17, 'q') + "\nlast\n";
  put_file(path, old_content);
  posix::posix_log_file_t log(path);
  log.compress_to(boost::make_shared<util::zip_writer_t>(dir.file("a.log.gz"), 9));
  EXPECT_EQ(0u, log.size());
  EXPECT_EQ(old_content, gunzip(dir.file("a.log.gz")));
  log.write("after\n");
  EXPECT_EQ("after\n", file_bytes(path));

  // An empty log still produces a readable archive that holds no bytes.
  posix::posix_log_file_t empty(dir.file("e.log"));
  empty.compress_to(boost::make_shared<util::zip_writer_t>(dir.file("e.log.gz"), 9));
  EXPECT_EQ("", gunzip(dir.file("e.log.gz")));
}

TEST(PosixLogFile, FailedArchiveKeepsTheLog) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("a.log");
  put_file(path, "precious\n");
  posix::posix_log_file_t log(path);
  // Writes to /dev/full fail with ENOSPC; the failure surfaces when the archive is closed.
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_NE(-1, fd);
  EXPECT_EQ(std::string(std::strerror(ENOSPC)) +
                "\nError code: -1\nCannot close GZ archive [/dev/full].\nCannot compress log file. Log: [" +
                path + "].",
            what_of([&] { log.compress_to(boost::make_shared<util::zip_writer_t>(fd, "/dev/full", 9)); }));
  EXPECT_EQ("precious\n", file_bytes(path));
  log.write("more\n");
  EXPECT_EQ("precious\nmore\n", file_bytes(path));
}

TEST(PosixLogFileHelpers, AlternativeLogPath) {
  // Traced from the table: a path without '/' returns false and leaves out untouched; otherwise
  // the part after the last '/' is put under the backup folder, and a trailing '/' gives ".".
  const std::string backup = util::system_path("/tmp/OskelBackup/");
  struct Case {
    std::string path;
    bool found;
    std::string expected;
  } cases[] = {
      {"x", false, "untouched"},
      {"", false, "untouched"},
      {"/var/log/a.log", true, backup + "a.log"},
      {"/a.log", true, backup + "a.log"},
      {"rel/a.log", true, backup + "a.log"},
      {"/var/log/a/", true, backup + "."},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(c.found, posix::GetAlternativeLogPath(c.path, out)) << c.path;
    EXPECT_EQ(c.expected, out) << c.path;
  }
  EXPECT_EQ(backup + "PerfData/", posix::GetBackupTempPath("PerfData/"));
}

TEST(PosixLogFileHelpers, AgentLogLimitsNeedBothKeys) {
  scoped_temp_dir_t dir;
  struct Case {
    std::string content;
    bool result;
    uint64_t size;
    uint32_t count;
  } cases[] = {
      {"AgentMaxLogSize = 16777216\n", false, 16777216, 7},
      {"AgentMaxLogCount = 3\n", false, 5, 7},
      {"agentmaxlogcount=3\nAGENTMAXLOGSIZE=100\n", true, 100, 3},
      {"AgentMaxLogSize = 100\nAgentMaxLogCount = -1\n", true, 100, 4294967295u},
      {"AgentMaxLogSize = big\nAgentMaxLogCount = 3\n", false, 5, 7},
  };
  for (const Case& c : cases) {
    put_file(dir.file("OskelAgentConfig"), c.content);
    uint64_t size = 5;
    uint32_t count = 7;
    EXPECT_EQ(c.result, posix::detail::ReadAgentLogLimits(dir.file("OskelAgentConfig"), size, count))
        << c.content;
    EXPECT_EQ(c.size, size) << c.content;
    EXPECT_EQ(c.count, count) << c.content;
  }
  uint64_t size = 5;
  uint32_t count = 7;
  // A missing file returns false and leaves both values as they were.
  EXPECT_FALSE(posix::detail::ReadAgentLogLimits(dir.file("missing"), size, count));
  EXPECT_EQ(5u, size);
  EXPECT_EQ(7u, count);
}

}  // namespace
