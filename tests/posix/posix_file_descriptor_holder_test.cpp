/*
 * Tests CPosixFileDescriptorHolder, which opens a file by path or below a parent descriptor and
 * owns the result. Failed opens and closes throw errno_exc_t whose text names the path, flags and
 * mode. Close may be repeated and leaves GetFd at -1. The destructor logs a failed close instead
 * of throwing, and log_lines_t captures that log line.
 */
#include "posix/posix_file_descriptor_holder.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "exc/errno_exc.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"

namespace {

TEST(PosixFileDescriptorHolder, OpeningAMissingFileNamesPathFlagsAndDecimalMode) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("missing");
  try {
    // O_RDONLY prints as Flags: 0, and mode 0644 prints in decimal as 420.
    posix::CPosixFileDescriptorHolder holder(path, O_RDONLY, 0644);
    FAIL() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(ENOENT, e.GetErrno());
    EXPECT_EQ(std::string(strerror(ENOENT)) + "\nFailed to open file descriptor. File: " + path +
                  ", Flags: 0, Mode: 420.",
              e.what());
  }
}

TEST(PosixFileDescriptorHolder, OpeningBelowAParentDescriptorNamesIt) {
  scoped_temp_dir_t dir;
  const int parent = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_NE(-1, parent);
  try {
    posix::CPosixFileDescriptorHolder holder(parent, "missing", O_RDONLY, 0);
    ADD_FAILURE() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(std::string(strerror(ENOENT)) + "\nFailed to openat file descriptor. Parent descriptor: " +
                  std::to_string(parent) + ", File: missing, Flags: 0, Mode: 0.",
              e.what());
  }
  ::close(parent);
}

TEST(PosixFileDescriptorHolder, ClosesOnceAndThenReportsMinusOne) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("file");
  std::ofstream(path) << "x";
  posix::CPosixFileDescriptorHolder holder(path, O_RDONLY, 0);
  const int fd = holder.GetFd();
  ASSERT_GE(fd, 0);
  // A second Close after the descriptor is gone must not throw, so Close can be called again
  // safely.
  holder.Close();
  EXPECT_EQ(-1, holder.GetFd());
  EXPECT_EQ(-1, ::fcntl(fd, F_GETFD));
  EXPECT_NO_THROW(holder.Close());
}

TEST(PosixFileDescriptorHolder, FailedCloseThrowsWithTraceAndDestructorOnlyLogs) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("file");
  std::ofstream(path) << "x";
  {
    posix::CPosixFileDescriptorHolder holder(path, O_RDONLY, 0);
    const int fd = holder.GetFd();
    ::close(fd);  // taken away behind the holder's back
    try {
      // Close tries the descriptor that is already closed, gets EBADF and adds a --tr: line naming
      // the holder.
      holder.Close();
      FAIL() << "no exception";
    } catch (const posix::errno_exc_t& e) {
      EXPECT_EQ(EBADF, e.GetErrno());
      EXPECT_EQ(std::string(strerror(EBADF)) + "\nFailed to close file descriptor " + std::to_string(fd) +
                    ".File: " + path +
                    ", Flags: 0, Mode: 0\n--tr:Failed to close CPosixFileDescriptorHolder.",
                e.what());
    }
  }
  // The capture starts before the second holder is made, so it catches the destructor's log line.
  log_lines_t log;
  {
    std::unique_ptr<posix::CPosixFileDescriptorHolder> holder(
        new posix::CPosixFileDescriptorHolder(path, O_RDONLY, 0));
    ::close(holder->GetFd());
    // Destroying a holder whose descriptor is already closed logs one ERR line and lets no
    // exception escape.
    EXPECT_NO_THROW(holder.reset());
  }
  const auto lines = log.With("Failed to destroy");
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("ERR |Failed to destroy CPosixFileDescriptorHolder"));
}

}  // namespace
