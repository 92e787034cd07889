// Solaris detection against the stand-in uname of the build's system root, whose answers each test
// sets through the root's host facts. The process-wide record is filled by one test only: a test
// process cannot empty it again.

#include "posixsysteminfolib/distribution_detector.h"

#include <gtest/gtest.h>

#include "exc/exc_text.h"
#include "host_conf_guard.h"
#include "posixsysteminfolib/system_info.h"
#include "support/log_lines.h"
#include "support/what_of.h"
#include "text/system_root.h"

namespace {

using posixsysteminfolib::system::CDistributionDetector;
using posixsysteminfolib::system::EOsType;

// Each what() starts with the failing step's message and ends with --tr: lines added by the
// callers it passed through, innermost first.
const char kVersionFailure[] = "Failed to get Operating System version.";
const char kSolarisTrace[] = "--tr:CDistributionDetector: Failed to get information about Oracle Solaris.";
const char kDetectTrace[] = "--tr:CDistributionDetector: Failed to detect os distribution.";

// Checking the sizes first keeps the compare offset from going below zero.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class SolarisDetection : public ::testing::Test {
 protected:
  // Without a system root there is no uname whose answers the host facts set, so the test is
  // skipped.
  void SetUp() override {
    if (util::system_root().empty()) GTEST_SKIP() << "needs the stand-in uname of a system root";
  }

  // The arguments of every uname started while the capture ran, in order.
  std::vector<std::string> UnameRuns() const {
    // A run of uname -r appears in the result as "-r": the text after this prefix on each matching
    // log line.
    const std::string start =
        "Creating child process: " + util::system_path("/usr/bin/uname") + " with arguments: ";
    std::vector<std::string> runs;
    for (const std::string& line : log_.With(start))
      runs.push_back(line.substr(line.find(start) + start.size()));
    return runs;
  }

  posixsysteminfolib_test::host_conf_guard_t hostConf_;
  log_lines_t log_;
};

// Release 5.10 alone gives version 10, so uname -v is never run even though the host facts carry
// 11.4; osType 14 is the sun value.
TEST_F(SolarisDetection, Release510IsSolaris10WithoutAskingForTheVersion) {
  hostConf_.Write("release=5.10\nversion=11.4.0.15.0\n");
  const auto info = CDistributionDetector::DetectSolaris();
  EXPECT_EQ(info->version, SVersion(10, 0, 0, 0));
  EXPECT_EQ(info->name, "Oracle Solaris");
  EXPECT_EQ(static_cast<int>(info->osType), 14);
  EXPECT_EQ(info->prettyName, "Oracle Solaris 10.0.0.0 i386");
  EXPECT_EQ(UnameRuns(), std::vector<std::string>{"-r"});
}

// The quotes keep the trailing blank, so "5.10 " is not an exact match and uname -v is asked.
TEST_F(SolarisDetection, OnlyTheExactRelease510SkipsTheVersion) {
  hostConf_.Write("release=\"5.10 \"\nversion=11.4.0.15.0\n");
  EXPECT_EQ(CDistributionDetector::GetSolarisVersion(), SVersion(11, 4, 0, 15));
  EXPECT_EQ(UnameRuns(), (std::vector<std::string>{"-r", "-v"}));
}

TEST_F(SolarisDetection, VersionComesFromTheFirstPartsOfUnameV) {
  struct Case {
    std::string version;
    SVersion expected;
  } cases[] = {{"11.4.0.15.0", SVersion(11, 4, 0, 15)},
               {"11.3", SVersion(11, 3, 0, 0)},
               {"11.4.42", SVersion(11, 4, 0, 0)},
               {"11.4.81.193.1", SVersion(11, 4, 81, 193)}};
  for (const Case& c : cases) {
    hostConf_.Write("release=5.11\nversion=" + c.version + "\n");
    EXPECT_EQ(CDistributionDetector::GetSolarisVersion(), c.expected) << c.version;
  }
}

// Both fail with the bare version message, then a stack trace line, ending with the Solaris trace.
TEST_F(SolarisDetection, FewerThanTwoVersionPartsFail) {
  for (const std::string version : {"11", ""}) {
    hostConf_.Write("release=5.11\nversion=" + version + "\n");
    try {
      CDistributionDetector::DetectSolaris();
      ADD_FAILURE() << "no failure for [" << version << "]";
    } catch (const std::exception& e) {
      EXPECT_EQ(exc::get_message_without_trace(e), kVersionFailure) << version;
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(std::string(kVersionFailure) + "\n--tr:Stack:", 0), 0u) << what;
      EXPECT_TRUE(EndsWith(what, std::string("\n") + kSolarisTrace)) << what;
    }
  }
}

// A release that fills uname's answer to 65536 bytes with its line feed still counts; one byte more
// is an error that names the command.
TEST_F(SolarisDetection, AnAnswerLongerThan64KiBFailsNamingUname) {
  hostConf_.Write("release=" + std::string(65535, 'x') + "\nversion=11.4.0.15.0\n");
  EXPECT_EQ(CDistributionDetector::GetSolarisVersion(), SVersion(11, 4, 0, 15));
  const std::string uname = util::system_path("/usr/bin/uname");
  // With 65536 x's, uname writes 65537 bytes; the message names the command with -r, and the trace
  // names it without its arguments.
  hostConf_.Write("release=" + std::string(65536, 'x') + "\nversion=11.4.0.15.0\n");
  EXPECT_EQ(what_of([] { CDistributionDetector::GetSolarisVersion(); }),
            "The standard output of command [" + uname +
                " -r] is longer than [65536] bytes.\n"
                "--tr:Failed to run command [" +
                uname + "] with arguments.");
}

// The only test that fills the process-wide record.
TEST_F(SolarisDetection, FailedDetectionIsRetriedAndSuccessIsSharedOnce) {
  // Failure is not remembered, so each attempt runs uname -r and -v again.
  hostConf_.Write("release=5.11\nversion=11\n");
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string what = what_of([] { CDistributionDetector::GetDistributionInfo(); });
    EXPECT_EQ(what.rfind(kVersionFailure, 0), 0u) << what;
    EXPECT_TRUE(EndsWith(what, std::string("\n") + kSolarisTrace + "\n" + kDetectTrace)) << what;
  }
  EXPECT_EQ(UnameRuns(), (std::vector<std::string>{"-r", "-v", "-r", "-v"}));

  const std::string kernel = what_of([] { posixsysteminfolib::GetKernelVersion(); });
  EXPECT_TRUE(EndsWith(kernel, std::string(kDetectTrace) + "\nFailed to determine kernel version."))
      << kernel;
  // IsStableBtrfsDriver reports only the kernel-version message, without the detection traces.
  EXPECT_EQ(what_of([] { posixsysteminfolib::IsStableBtrfsDriver(true); }),
            "Failed to determine kernel version.");
  // Eight runs: two per failed attempt, two for GetKernelVersion and two for IsStableBtrfsDriver,
  // each of which tries detection afresh.
  const std::size_t runsBefore = UnameRuns().size();
  EXPECT_EQ(runsBefore, 8u);

  hostConf_.Write("release=5.11\nversion=11.4.0.15.0\n");
  // Once detection succeeds the same object is returned. The kernel-version and btrfs calls reuse
  // it, adding no uname runs beyond the two from that one detection.
  const auto first = CDistributionDetector::GetDistributionInfo();
  const auto second = CDistributionDetector::GetDistributionInfo();
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(first->prettyName, "Oracle Solaris 11.4.0.15 i386");
  EXPECT_EQ(posixsysteminfolib::GetKernelVersion(), SVersion(11, 4, 0, 15));
  EXPECT_TRUE(posixsysteminfolib::IsStableBtrfsDriver(false));
  EXPECT_EQ(UnameRuns().size(), runsBefore + 2);
}

}  // namespace
