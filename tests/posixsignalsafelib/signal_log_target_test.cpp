/*
 * Checks the process-wide signal log target: a 1024-byte path buffer that takes at most 1023
 * characters, a presence flag beside it, and a separate flag for following symbolic links. The
 * fixture empties the target for each test and restores the saved one afterwards.
 */
#include "posixsignalsafelib/signal_log_target.h"

#include <gtest/gtest.h>

#include <string>

namespace posixsignalsafelib {
namespace {

// Works on a saved copy of the process-wide target and puts it back afterwards.
class SignalLogTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = GetSignalLogTarget();
    // An empty target has no path and does not follow links.
    GetSignalLogTarget() = {};
  }
  void TearDown() override { GetSignalLogTarget() = m_saved; }

  SSignalLogTarget m_saved;
};

TEST_F(SignalLogTargetTest, NoPathUntilOneIsSet) {
  EXPECT_EQ(GetLogFilePath(), nullptr);
  EXPECT_FALSE(GetFollowSymlinks());

  ASSERT_TRUE(SetLogFilePath("/var/log/oskel/oskelinstaller.log"));
  ASSERT_NE(GetLogFilePath(), nullptr);
  EXPECT_STREQ(GetLogFilePath(), "/var/log/oskel/oskelinstaller.log");
  EXPECT_EQ(GetSignalLogTarget().pathPresent, 1);
}

TEST_F(SignalLogTargetTest, ShorterSecondPathLeavesNoTailOfTheFirst) {
  ASSERT_TRUE(SetLogFilePath(std::string(1023, 'a')));
  ASSERT_TRUE(SetLogFilePath("/tmp/b.log"));
  EXPECT_STREQ(GetLogFilePath(), "/tmp/b.log");
  // "/tmp/b.log" is 10 characters, so bytes 10 to 1023 must all be NUL; setting the second path
  // clears the tail that the first one left.
  EXPECT_EQ(std::string(GetSignalLogTarget().path + 10, 1014), std::string(1014, '\0'));
}

TEST_F(SignalLogTargetTest, PathOf1024CharactersIsRefusedAndTheEarlierOneKept) {
  ASSERT_TRUE(SetLogFilePath("/tmp/first.log"));
  // A refused path returns false and leaves the stored one untouched.
  EXPECT_FALSE(SetLogFilePath(std::string(1024, 'x')));
  EXPECT_FALSE(SetLogFilePath(std::string(5000, 'x')));
  EXPECT_STREQ(GetLogFilePath(), "/tmp/first.log");

  GetSignalLogTarget() = {};
  EXPECT_FALSE(SetLogFilePath(std::string(1024, 'x')));
  EXPECT_EQ(GetLogFilePath(), nullptr);
}

TEST_F(SignalLogTargetTest, PathOf1023CharactersIsKeptWholeAndTerminated) {
  const std::string path = "/" + std::string(1022, 'p');
  ASSERT_TRUE(SetLogFilePath(path));
  EXPECT_EQ(std::string(GetLogFilePath()), path);
  // Index 1023 is the last byte of the buffer and holds the terminator.
  EXPECT_EQ(GetSignalLogTarget().path[1023], '\0');
}

TEST_F(SignalLogTargetTest, FollowingSymbolicLinksIsStoredBesideThePath) {
  // Setting the flag does not set a path.
  SetFollowSymlinks(true);
  EXPECT_TRUE(GetFollowSymlinks());
  EXPECT_EQ(GetLogFilePath(), nullptr);
  SetFollowSymlinks(false);
  EXPECT_FALSE(GetFollowSymlinks());
}

}  // namespace
}  // namespace posixsignalsafelib
