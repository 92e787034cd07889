#include "posixsignalsafelib/ctrl_c_sync_point.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "posixsignalsafelib/child_run.h"
#include "posixsignalsafelib/signal_safe_log_writer.h"

namespace posixsignalsafelib {
namespace {

using SyncPointTest = posixsignalsafelib_test::CTempDirTest;

TEST_F(SyncPointTest, TheCtrlCFlagIsSetOnceAndStaysSet) {
  CSignalHandlerCtrlCThreadSyncPoint syncPoint;
  EXPECT_FALSE(syncPoint.TestAndSetCtrlC());
  EXPECT_TRUE(syncPoint.TestAndSetCtrlC());
  EXPECT_TRUE(syncPoint.TestAndSetCtrlC());
}

// Each post wakes one Wait, which then finds the flag of that post: set by SignalCtrlC, left alone by
// SignalStop and the thread-side Post. A successful post writes nothing to the log.
TEST_F(SyncPointTest, AWaitReturnsAfterEachPostWithTheFlagOfThatPost) {
  const std::string log = Path("signals.log");
  {
    CSignalHandlerCtrlCThreadSyncPoint syncPoint;
    CSignalSafeLogWriter writer(log.c_str(), false, SIGUSR1);
    syncPoint.SignalStop(writer);
    syncPoint.Wait();
    EXPECT_FALSE(syncPoint.TestAndSetCtrlC());
    writer.Close();
  }
  {
    CSignalHandlerCtrlCThreadSyncPoint syncPoint;
    syncPoint.Post();
    syncPoint.Wait();
    EXPECT_FALSE(syncPoint.TestAndSetCtrlC());
  }
  {
    CSignalHandlerCtrlCThreadSyncPoint syncPoint;
    CSignalSafeLogWriter writer(log.c_str(), false, SIGINT);
    syncPoint.SignalCtrlC(writer);
    syncPoint.Wait();
    EXPECT_TRUE(syncPoint.TestAndSetCtrlC());
    writer.Close();
  }
  EXPECT_EQ("", read_file(log));
}

}  // namespace
}  // namespace posixsignalsafelib
