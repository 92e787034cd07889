// The program's command line seen from outside: help, the parser's refusals as exception documents,
// and the version result. Every run logs into a folder of the test's own.

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/algorithm/string/replace.hpp>

#include "installer/program/installer_process.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"

namespace {

using installer_test::InstallerPath;
using installer_test::RunInstaller;
using installer_test::SProcessResult;

// This is the exact output of the version command, ending in one newline; Major, Minor, Revision
// and Build repeat the parts of VersionStr.
const char kVersionDocument[] =
    "<LinuxInstallerVersion VersionStr=\"13.0.2.29\"><Version Major=\"13\" Minor=\"0\" Revision=\"2\" "
    "Build=\"29\" /></LinuxInstallerVersion>\n";

// The message is inserted as given, with no escaping, so expected messages must hold no characters
// that XML escaping would change; two newlines follow the element.
std::string ErrorDocument(const std::string& message) {
  return "<XmlData type=\"Exception\" exceptionType=\"GenericExc\" message=\"" + message + "\"/>\n\n";
}

// Golden files hold <argv0> where the program prints its own path, which depends on the build, and
// every occurrence is replaced.
std::string Golden(const std::string& name) {
  std::string text = read_file(std::string(OSKEL_TEST_DATA_DIR) + "/" + name);
  boost::replace_all(text, "<argv0>", InstallerPath());
  return text;
}

class InstallerCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Under a non-root user the test is skipped, not failed.
    if (geteuid() != 0) GTEST_SKIP() << "the installer runs only as root";
  }

  // args is taken by value so that --log-path can be appended last; every run then logs into this
  // fixture's temporary folder.
  SProcessResult Run(std::vector<std::string> args) {
    args.push_back("--log-path");
    args.push_back(m_logs.path());
    return RunInstaller(args);
  }

  std::string Log() const { return read_file(m_logs.file("oskelinstaller.log")); }

  scoped_temp_dir_t m_logs;
};

TEST_F(InstallerCommandLine, VersionPrintsTheInstallerVersionUnderEveryName) {
  // Names are matched without regard to case, as VERSION shows.
  for (const char* name : {"version", "--version", "-v", "VERSION"}) {
    const SProcessResult result = Run({name});
    EXPECT_EQ(result.out, kVersionDocument) << name;
    EXPECT_EQ(result.err, "") << name;
    EXPECT_EQ(result.status, 0) << name;
  }
}

TEST_F(InstallerCommandLine, TheCommandLineIsLoggedBeforeAndAfterTheLogStarts) {
  ASSERT_EQ(Run({"version"}).status, 0);
  const std::string log = Log();
  const std::string dir = m_logs.path();
  // The command line is logged twice: once as a comma-separated bracketed list, and once as the
  // run line with each word in braces.
  EXPECT_NE(
      log.find("installer| Command line: [" + InstallerPath() + ", version, --log-path, " + dir + "]\n"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("installer| Running command [" + InstallerPath() +
                     "] with arguments: [{version}, "
                     "{--log-path}, {" +
                     dir + "}].\n"),
            std::string::npos)
      << log;
  // The line kept from before the file existed comes ahead of the session header.
  EXPECT_LT(log.find("Command line: ["), log.find("Build edition: standard"));
}

TEST_F(InstallerCommandLine, HelpMatchesTheGoldenFiles) {
  struct Case {
    std::vector<std::string> args;
    const char* golden;
  } const cases[] = {
      {{"help"}, "help.txt"},
      {{"--help"}, "help.txt"},
      {{"install-packages", "help"}, "install_packages_help.txt"},
  };
  // help and --help share one golden file, while help after a command prints that command's own
  // help.
  for (const Case& c : cases) {
    const SProcessResult result = Run(c.args);
    EXPECT_EQ(result.out, Golden(c.golden)) << c.args.front();
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(InstallerCommandLine, RefusedCommandLinesPrintTheErrorDocument) {
  // With --format PNM the refusal comes from the system-info callback rather than the parser, as
  // the last test shows; the other cases are parser refusals.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } const cases[] = {
      {{},
       "Command [" + InstallerPath() +
           "] requires one or more following missing arguments [version, --version, -v, agent-version, "
           "system-info, start-service, stop-service, product-name, install-packages, update-packages, "
           "remove-packages, install-or-update-packages-by-names, check-package-name, help, --help, -h]."},
      {{"install-packages", "--packages", "a.pkg", "b.pkg"}, "Unknown argument: [b.pkg]."},
      {{"system-info"},
       "Command [system-info] requires one or more following missing arguments [--format, help, "
       "--help, -h]."},
      {{"system-info", "--format", "ksr", "--help"},
       "Argument [--format] is incompatible with argument [help, --help, -h]."},
      {{"system-info", "--format", "PNM"}, "Unknown client [PNM]. Possible values: KSR, PNM"},
      {{"system-info", "--format", ""}, "Unknown client []. Possible values: KSR, PNM"},
      {{"version", "help"}, "Unknown argument: [help]."},
      {{"version", "agent-version"}, "Unknown argument: [agent-version]."},
      {{"check-package-name"}, "Invalid package name []."},
      {{"check-package-name", "--name", ""}, "Invalid package name []."},
  };
  for (const Case& c : cases) {
    const SProcessResult result = Run(c.args);
    // The case with no arguments has no first word, so it is labelled "(none)".
    const std::string words = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(result.out, ErrorDocument(c.message)) << words;
    EXPECT_EQ(result.err, "") << words;
    // Every refusal exits with status 1 and leaves standard error empty.
    EXPECT_EQ(result.status, 1) << words;
  }
  // After all these runs, the log in the fixture's folder must hold the parser's failure line.
  EXPECT_NE(Log().find("ERR |Failed processing args."), std::string::npos);
}

TEST_F(InstallerCommandLine, TheTraceOfACallbackIsLoggedButLeftOutOfTheDocument) {
  const SProcessResult result = Run({"system-info", "--format", "PNM"});
  EXPECT_EQ(result.status, 1);
  // Only the top message reaches the printed document.
  EXPECT_EQ(result.out.find("Failed to get system info"), std::string::npos);
  EXPECT_NE(Log().find("Failed to get system info"), std::string::npos);
}

}  // namespace
