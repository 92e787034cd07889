// What the program does before its command runs: the root check, the place of the log (configuration
// and the raw --log-path/--log-name words), the log's refusal of links, and start-up failures.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "installer/program/background_installer.h"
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

// The options file's log size limit, the log file 100 bytes short of it, in bytes that do not
// compress (the archive of a rotation cannot be smaller than the log).
const uint64_t kLogLimit = 1048000;

std::string LogNearItsLimit() {
  std::string content(kLogLimit - 100, '\0');
  std::mt19937 random(57);
  for (char& byte : content) byte = static_cast<char>(random());
  return content;
}

// The first lines of the start-up reach the log's limit, and the size check that the start-up runs
// then cannot write the archive. As with any failure of the start-up's size check, the program stops
// before its command with status 255 and the failure on standard error; it must end, and the log
// must keep what it held.
class FullLogFileSystem : public InstallerStart {
 protected:
  void SetUp() override {
    InstallerStart::SetUp();
    if (IsSkipped()) return;
    m_options.Write("AgentMaxLogSize = " + std::to_string(kLogLimit) + "\nAgentMaxLogCount = 3\n");
    fs::create_directories(m_logs);
  }

  void WriteLogNearItsLimit() { std::ofstream(m_log, std::ios::binary) << m_content; }

  void ExpectTheStartToStopAtTheSizeCheck(installer_test::background_installer_t& installer) {
    ASSERT_TRUE(installer.Wait(30)) << "still running after 30 s";
    const SProcessResult result = installer.Result();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 255);
    const std::string end = "Cannot compress log file. Log: [" + m_log +
                            "].\nUnable to validate log size limit. Log path: [" + m_log + "].\n";
    EXPECT_TRUE(result.err.size() >= end.size() &&
                result.err.compare(result.err.size() - end.size(), end.size(), end) == 0)
        << result.err;
    EXPECT_NE(result.err.find(" GZ archive [" + m_log + ".gz."), std::string::npos) << result.err;
    EXPECT_EQ(read_file(m_log).substr(0, m_content.size()), m_content);
  }

  installer_test::sysroot_file_guard_t m_options{util::system_path("/etc/OskelAgentConfig")};
  const std::string m_logs = m_dir.file("logs");
  const std::string m_log = m_logs + "/oskelinstaller.log";
  const std::string m_content = LogNearItsLimit();
};

TEST_F(FullLogFileSystem, NoFileMayGrowPastTheLimit) {
  WriteLogNearItsLimit();
  // Room for the first lines of the start-up, but not for the archive.
  installer_test::background_installer_t installer({"version", "--log-path", m_logs}, {}, {},
                                                   kLogLimit + 200);
  ExpectTheStartToStopAtTheSizeCheck(installer);
}

// Unmounts, at the end of the scope, what is mounted at the path.
class mount_guard_t {
 public:
  explicit mount_guard_t(std::string path) : m_path(std::move(path)) {}
  ~mount_guard_t() { umount2(m_path.c_str(), MNT_DETACH); }
  mount_guard_t(const mount_guard_t&) = delete;
  mount_guard_t& operator=(const mount_guard_t&) = delete;

 private:
  std::string m_path;
};

TEST_F(FullLogFileSystem, ATmpfsFilledUp) {
  if (mount("tmpfs", m_logs.c_str(), "tmpfs", 0, "size=4m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs (" << std::strerror(errno) << "): needs CAP_SYS_ADMIN";
  }
  const mount_guard_t mounted(m_logs);
  WriteLogNearItsLimit();
  // The rest of the file system; the log's last page still has room for a few lines.
  {
    std::ofstream filler(m_logs + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  installer_test::background_installer_t installer({"version", "--log-path", m_logs});
  ExpectTheStartToStopAtTheSizeCheck(installer);
}

}  // namespace
