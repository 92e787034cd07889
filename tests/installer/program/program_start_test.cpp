// What the program does before its command runs: the root check, the place of the log (configuration
// and the raw --log-path/--log-name words), the log's refusal of links, and start-up failures.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "installer/program/installer_process.h"
#include "installer/program/sysroot_file_guard.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "text/system_root.h"

namespace {

namespace fs = std::filesystem;

using installer_test::InstallerPath;
using installer_test::RunInstaller;
using installer_test::SProcessResult;

const char kVersionDocument[] =
    "<LinuxInstallerVersion VersionStr=\"13.0.2.29\"><Version Major=\"13\" Minor=\"0\" Revision=\"2\" "
    "Build=\"29\" /></LinuxInstallerVersion>\n";

class InstallerStart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the installer runs only as root";
  }
  scoped_temp_dir_t m_dir;
};

TEST_F(InstallerStart, AnUnprivilegedUserIsRefusedBeforeAnythingElse) {
  const std::string logs = m_dir.file("new");
  installer_test::SRunOptions options;
  options.unprivileged = true;
  const SProcessResult result = RunInstaller({"version", "--log-path", logs}, options);
  EXPECT_EQ(result.err, "Unprivileged user detected, privileged user required.\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(fs::exists(logs));
}

TEST_F(InstallerStart, AnEmptyArgumentVectorIsRefusedOnStandardError) {
  installer_test::SRunOptions options;
  options.emptyArgv = true;
  const SProcessResult result = RunInstaller({}, options);
  EXPECT_EQ(result.err, "Empty argument vector.\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 255);
}

TEST_F(InstallerStart, LogOptionsAreFoundInAnyCaseAndAnywhere) {
  const std::string logs = m_dir.file("d");
  const SProcessResult result = RunInstaller({"--LOG-PATH", logs, "version", "--log-name", "my.log"});
  EXPECT_EQ(result.out, kVersionDocument);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(read_file(logs + "/my.log").find("installer| Running command ["), std::string::npos);
  EXPECT_FALSE(fs::exists(logs + "/oskelinstaller.log"));
}

// An empty value keeps the configured folder and the default name, instead of sending the log to
// standard output, into the result document.
TEST_F(InstallerStart, EmptyLogOptionsKeepTheDefaultLogFile) {
  const std::string defaultLog = util::system_path("/var/log/oskel/oskelinstaller.log");
  const std::string before = read_file(defaultLog);
  const SProcessResult result = RunInstaller({"version", "--log-path", "", "--log-name", ""});
  EXPECT_EQ(result.out, kVersionDocument);
  EXPECT_EQ(result.status, 0);
  const std::string after = read_file(defaultLog);
  ASSERT_GT(after.size(), before.size());
  EXPECT_NE(after.substr(before.size())
                .find("Command line: [" + InstallerPath() +
                      ", version, --log-path, , "
                      "--log-name, ]"),
            std::string::npos);
}

TEST_F(InstallerStart, ALogPathAsTheLastWordLeavesTheDefaultLogAndFailsInTheParser) {
  const std::string defaultLog = util::system_path("/var/log/oskel/oskelinstaller.log");
  const std::string before = read_file(defaultLog);
  const SProcessResult result = RunInstaller({"version", "--log-path"});
  EXPECT_EQ(result.out,
            "<XmlData type=\"Exception\" exceptionType=\"GenericExc\" message=\"Value for argument "
            "[--log-path] is required.\"/>\n\n");
  EXPECT_EQ(result.status, 1);
  const std::string after = read_file(defaultLog);
  ASSERT_GT(after.size(), before.size());
  EXPECT_NE(after.substr(before.size()).find("ERR |Failed processing args."), std::string::npos);
}

TEST_F(InstallerStart, ALinkInTheLogFolderIsNotFollowed) {
  const std::string target = m_dir.file("elsewhere");
  std::ofstream(target) << "keep\n";
  fs::create_symlink(target, m_dir.file("oskelinstaller.log"));
  const SProcessResult result = RunInstaller({"version", "--log-path", m_dir.path()});
  EXPECT_EQ(result.out, kVersionDocument);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(target), "keep\n");
}

TEST_F(InstallerStart, AnEmptyConfiguredLogFolderStopsTheProgramWithoutALog) {
  installer_test::sysroot_file_guard_t configuration(util::system_path("/etc/oskel/oskel.ini"));
  std::string text = configuration.original();
  const std::string::size_type core = text.find("[core]\n");
  ASSERT_NE(core, std::string::npos);
  text.insert(core + 7, "logsFolder =\n");
  configuration.Write(text);

  const std::string logs = m_dir.file("logs");
  const SProcessResult result = RunInstaller({"version", "--log-path", logs});
  EXPECT_EQ(result.err, "Default log path cannot be empty.\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 255);
  EXPECT_FALSE(fs::exists(logs));
}

}  // namespace
