// A program started with standard descriptors closed must not hand them to the files it opens: the
// result document would otherwise land in the log.

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/program/background_installer.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"

namespace {

using installer_test::background_installer_t;
using installer_test::SProcessResult;

class StandardDescriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the installer runs only as root";
  }
  scoped_temp_dir_t m_dir;
};

TEST_F(StandardDescriptors, ClosedOnesAreNeverTakenByTheLog) {
  // closed lists the descriptors the child starts without. "frobnicate" is an unknown command, so
  // it ends with status 1 and an XmlData error document.
  struct Case {
    std::string command;
    std::vector<int> closed;
    int status;
  } const cases[] = {
      {"version", {1}, 0},
      {"frobnicate", {1}, 1},
      {"version", {0, 1, 2}, 0},
      {"frobnicate", {0, 1, 2}, 1},
  };
  int run = 0;
  for (const Case& c : cases) {
    // Each case writes to a log folder of its own, so one case's log cannot satisfy another's
    // checks.
    const std::string logs = m_dir.file("log" + std::to_string(++run));
    const std::string what = c.command + " with " + std::to_string(c.closed.size()) + " closed";
    background_installer_t installer({c.command, "--log-path", logs}, c.closed);
    // On a timeout the ASSERT ends the test, and the cases after it do not run.
    ASSERT_TRUE(installer.Wait(60)) << what;
    EXPECT_EQ(installer.Result().status, c.status) << what;
    const std::string log = read_file(logs + "/oskelinstaller.log");
    // The command line shows that the log was written, while neither the version document nor the
    // error document reached it.
    EXPECT_NE(log.find("Command line: ["), std::string::npos) << what;
    EXPECT_EQ(log.find("<LinuxInstallerVersion"), std::string::npos) << what;
    EXPECT_EQ(log.find("<XmlData"), std::string::npos) << what;
  }
}

}  // namespace
