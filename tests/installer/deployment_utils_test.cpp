// The deployment utilities, with an in-memory deployer and real /bin/sh children.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "api/installer_exceptions.h"
#include "exc/runtime_exc.h"
#include "installer/deployment_utils.h"
#include "installer/fake_package_deployer.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace {

using oskelinstaller::CDeploymentUtils;
using oskelinstaller::EDeployerLogMessageType;
using oskelinstaller::SDeployerOperationStatus;

// Same rendering as the status test: each message as type name, blank, text, in order.
std::vector<std::string> Messages(const SDeployerOperationStatus& status) {
  std::vector<std::string> texts;
  for (const auto& message : status.messages) {
    texts.push_back(oskelinstaller::DeployerLogMessageTypeToString(message.type) + " " + message.text);
  }
  return texts;
}

// Each of these names is refused: the empty one, a leading dash, glob characters, a backslash,
// blanks or tabs, and "all".
TEST(DeploymentUtils, InvalidPackageNamesAreRefusedBeforeTheDeployerIsAsked) {
  for (const std::string name :
       {"", "-R/x", "*", "oskel?", "oskel[ab]", "oskel]", "oske\\l", "a b", "a\tb", "all"}) {
    const std::string refusal = "Invalid package name [" + name + "].";
    CFakePackageDeployer deployer;
    EXPECT_EQ(what_of([&] { CDeploymentUtils::IsPackageInstalled(name, deployer); }), refusal);
    std::vector<std::string> installed;
    std::vector<std::string> notInstalled;
    // The filter functions wrap the refusal with their own trace line, and since "a" comes first
    // yet no call is recorded, the whole list is checked before any lookup.
    const std::string filterFailure =
        refusal + "\n--tr:CDeploymentUtils: Failed to filter installed package names.";
    EXPECT_EQ(what_of([&] {
                CDeploymentUtils::FilterInstalledPackageNames({"a", name}, deployer, installed, notInstalled);
              }),
              filterFailure);
    EXPECT_EQ(what_of([&] {
                CDeploymentUtils::FilterPackagesToRemove({"a", name}, deployer);
              }),
              filterFailure);
    // No name, valid or not, reached the deployer, and neither output list was filled.
    EXPECT_TRUE(deployer.Calls().empty());
    EXPECT_TRUE(installed.empty() && notInstalled.empty());
  }

  // An accepted name reaches the deployer exactly as given.
  CFakePackageDeployer deployer;
  // The lookup is by exact name: "oskel" does not find the installed "oskel-nosnap", and the call
  // shows the name unchanged.
  deployer.AddInstalled("oskel-nosnap", "1.0");
  EXPECT_FALSE(CDeploymentUtils::IsPackageInstalled("oskel", deployer));
  EXPECT_EQ(deployer.Calls(), std::vector<std::string>{"GetInstalledPackageDetails(oskel)"});
}

// EnsurePackageFileExists follows symbolic links, so a link to the file passes and a dangling link
// counts as missing.
TEST(DeploymentUtils, APackageFileMustBeARegularFile) {
  scoped_temp_dir_t dir;
  const std::string file = dir.file("package.pkg");
  std::ofstream(file) << "data";
  ASSERT_EQ(symlink(file.c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);

  EXPECT_TRUE(CDeploymentUtils::EnsurePackageFileExists(file, false));
  EXPECT_TRUE(CDeploymentUtils::EnsurePackageFileExists(dir.file("link"), false));

  struct SCase {
    std::string path;
    std::string failure;
  } cases[] = {
      {dir.file("missing"), "Path [" + dir.file("missing") + "] does not exist."},
      {dir.file("dangling"), "Path [" + dir.file("dangling") + "] does not exist."},
      {dir.path(), "Path [" + dir.path() + "] is not a regular file."},
      {dir.file("fifo"), "Path [" + dir.file("fifo") + "] is not a regular file."},
  };
  for (const SCase& c : cases) {
    log_lines_t log;
    EXPECT_EQ(what_of([&] { CDeploymentUtils::EnsurePackageFileExists(c.path, false); }), c.failure);
    // With true the same failure returns false instead of throwing; both modes log it once as an
    // error, hence two lines per path.
    EXPECT_FALSE(CDeploymentUtils::EnsurePackageFileExists(c.path, true));
    EXPECT_EQ(log.With(c.path), std::vector<std::string>(2, "installer| ERR |" + c.failure));
  }
}

TEST(DeploymentUtils, AnInstalledGreaterVersionRefusesTheInstallation) {
  struct SCase {
    std::string installed;  // empty: not installed
    std::string installedRelease;
    std::string newVersion;
    std::string newRelease;
    std::string failure;  // empty: passes
  } cases[] = {
      {"2.0.0.1", "", "2.0.0.0", "",
       "The installed package [oskel] version [2.0.0.1] release [] is greater than the new package version "
       "[2.0.0.0] release []. Downgrade is not possible."},
      {"2.0.0.0", "", "2.0.0.0", "", ""},
      {"1.9.9.9", "", "2.0", "", ""},
      {"2.0", "9", "2.0", "1", ""},
      {"", "", "x", "", ""},
      {"1.0", "", "1.5,REV=2010.12.11", "",
       "Invalid string [1.5,REV=2010.12.11] format.\n--tr:SVersion: Failed to parse string "
       "[1.5,REV=2010.12.11]."},
  };
  // A package that is not installed passes without its version being parsed, as "x" shows, while a
  // version with ",REV=" fails to parse when compared; the first file's package "other" has
  // nothing installed and is never compared.
  for (const SCase& c : cases) {
    CFakePackageDeployer deployer;
    deployer.AddFile("/p/first.pkg", "other", "1.0");
    deployer.AddFile("/p/oskel.pkg", "oskel", c.newVersion, c.newRelease);
    if (!c.installed.empty()) deployer.AddInstalled("oskel", c.installed, c.installedRelease);
    const auto check = [&] {
      CDeploymentUtils::EnsureNotDowngrade({"/p/first.pkg", "/p/oskel.pkg"}, deployer);
    };
    if (c.failure.empty()) {
      EXPECT_NO_THROW(check()) << c.installed << " " << c.newVersion;
    } else {
      EXPECT_EQ(what_of(check), c.failure);
    }
  }
}

// Files in the list count as installed for the files after them: PRBok 1.1 before PRBok 0.9 is a
// downgrade, while 0.9, 1.1, 1.1 passes since equal is not greater.
TEST(DeploymentUtils, AnEarlierFileOfTheSamePackageCountsAsInstalled) {
  CFakePackageDeployer deployer;
  deployer.AddFile("/p/ok-1.1.pkg", "PRBok", "1.1");
  deployer.AddFile("/p/other.pkg", "other", "0.1");
  deployer.AddFile("/p/ok-0.9.pkg", "PRBok", "0.9");
  EXPECT_EQ(
      what_of([&] {
        CDeploymentUtils::EnsureNotDowngrade({"/p/ok-1.1.pkg", "/p/other.pkg", "/p/ok-0.9.pkg"}, deployer);
      }),
      "The installed package [PRBok] version [1.1] release [] is greater than the new package version "
      "[0.9] release []. Downgrade is not possible.");
  EXPECT_NO_THROW(
      CDeploymentUtils::EnsureNotDowngrade({"/p/ok-0.9.pkg", "/p/ok-1.1.pkg", "/p/ok-1.1.pkg"}, deployer));
}

// ExecuteForStatus gathers typed lines from both streams, drops plain lines and lines whose prefix
// has no text, and keeps the run's failure in the status rather than throwing it.
TEST(DeploymentUtils, ACommandRunsIntoAStatusWithItsDeployerLines) {
  struct SCase {
    std::string script;
    std::vector<std::string> messages;
    std::string exception;  // what(); empty: none
    int code;
  } cases[] = {
      {"echo \"DEPLOY_INFO: one\"; echo plain; echo \"deploy_error: two\" >&2; exit 1",
       {"INFO one", "ERROR two"},
       "deploy_error: two\n--tr:Child process has failed. Exit code: [1].",
       1},
      {"printf 'DEPLOY_WARNING:  w  '", {"WARNING w"}, "", 0},
      {"echo DEPLOY_INFO:; echo ' DEPLOY_INFO:  '", {}, "", 0},
      {"echo \"DEPLOY_INFO: x\"; exit 10", {"INFO x", "WARNING reboot required"}, "", 0},
      {"echo \"DEPLOY_INFO: x\"; exit 20", {"INFO x", "WARNING reboot required"}, "", 0},
      {"exit 5", {}, "Child process has failed. Exit code: [5].", 5},
      {"exit 11", {}, "Child process has failed. Exit code: [11].", 11},
  };
  // Exit codes 10 and 20 are not failures but append a reboot warning after the parsed lines,
  // while 5 and 11 are failures whose code stays on the exception; the failure text begins with
  // the child's standard error.
  for (const SCase& c : cases) {
    const SDeployerOperationStatus status = CDeploymentUtils::ExecuteForStatus("/bin/sh", {"-c", c.script});
    EXPECT_EQ(Messages(status), c.messages) << c.script;
    EXPECT_EQ(status.GetExceptionText(), c.exception) << c.script;
    if (status.exception) {
      try {
        std::rethrow_exception(status.exception);
      } catch (const exc::runtime_exc_t& e) {
        EXPECT_EQ(e.get_code(), c.code) << c.script;
      }
    }
  }

  // A program that cannot start also ends up in the status, with the child's exec error text and
  // errno 2 as exit code.
  const std::string missing = "/nonexistent/pkgadd";
  const SDeployerOperationStatus status = CDeploymentUtils::ExecuteForStatus(missing, {});
  EXPECT_EQ(status.GetExceptionText(), "Failed to execute [" + missing +
                                           "] in child process (errno: 2): No such file or directory.\n"
                                           "--tr:Child process has failed. Exit code: [2].");
}

// Names that are not installed are logged together and dropped; only installed ones are returned.
TEST(DeploymentUtils, PackagesToRemoveAreTheInstalledOnes) {
  CFakePackageDeployer deployer;
  deployer.AddInstalled("b", "1.0");
  {
    log_lines_t log;
    EXPECT_EQ(CDeploymentUtils::FilterPackagesToRemove({"a", "b", "c"}, deployer),
              std::vector<std::string>{"b"});
    EXPECT_EQ(log.With("installed ["),
              std::vector<std::string>{"installer| The following packages are not installed [a, c]."});
    EXPECT_EQ(log.With("to remove"), std::vector<std::string>{"installer| Packages to remove [b]."});
  }
  {
    // An empty input skips the not-installed line but still logs an empty list to remove.
    log_lines_t log;
    EXPECT_TRUE(CDeploymentUtils::FilterPackagesToRemove({}, deployer).empty());
    EXPECT_TRUE(log.With("not installed").empty());
    EXPECT_EQ(log.With("to remove"), std::vector<std::string>{"installer| Packages to remove []."});
  }
  // A failing lookup throws its own text with the filter's trace line added.
  deployer.FailLookups("pkginfo broke");
  EXPECT_EQ(what_of([&] { CDeploymentUtils::FilterPackagesToRemove({"a"}, deployer); }),
            "pkginfo broke\n--tr:CDeploymentUtils: Failed to filter installed package names.");
}

// A conflict is found in either direction and thrown as COskelnosnapInstalledExc.
TEST(DeploymentUtils, OskelNosnapConflictsEitherWay) {
  {
    // No files means no deployer call and no log line.
    CFakePackageDeployer deployer;
    log_lines_t log;
    CDeploymentUtils::CheckConflictsWithOskelnosnap({}, deployer);
    EXPECT_TRUE(log.With("oskelnosnap").empty());
    EXPECT_TRUE(deployer.Calls().empty());
  }
  {
    CFakePackageDeployer deployer;
    // Here the new file declares a conflict with an installed package; the conflict is also logged
    // as a warning.
    deployer.AddFile("/p/nosnap.pkg", "oskel-nosnap", "1.0", "", {"oskel"});
    deployer.AddInstalled("oskel", "1.0");
    log_lines_t log;
    const std::string text = "Installing package [oskel-nosnap] has conflict with installed package [oskel]";
    EXPECT_EQ(what_of<oskelinstaller::COskelnosnapInstalledExc>(
                  [&] { CDeploymentUtils::CheckConflictsWithOskelnosnap({"/p/nosnap.pkg"}, deployer); }),
              text);
    EXPECT_EQ(log.With("has conflict"), std::vector<std::string>{"installer| WARN|" + text});
  }
  {
    // Here the installed package declares the conflict with the new file's package; the earlier
    // file "other" passes on the way.
    CFakePackageDeployer deployer;
    deployer.AddFile("/p/other.pkg", "other", "1.0");
    deployer.AddFile("/p/oskel.pkg", "oskel", "1.0");
    deployer.AddInstalled("oskel-nosnap", "1.0", "", {"oskel"});
    EXPECT_EQ(what_of<oskelinstaller::COskelnosnapInstalledExc>([&] {
                CDeploymentUtils::CheckConflictsWithOskelnosnap({"/p/other.pkg", "/p/oskel.pkg"}, deployer);
              }),
              "Installing package [oskel] has conflict with installed package [oskel-nosnap]");
  }
  {
    // Other failures get the step's trace entry.
    CFakePackageDeployer deployer;
    // A file the deployer does not know fails with its own text plus this step's trace line.
    EXPECT_EQ(
        what_of([&] { CDeploymentUtils::CheckConflictsWithOskelnosnap({"/p/none.pkg"}, deployer); }),
        "No package file [/p/none.pkg].\n--tr:CDeploymentUtils: Failed to verify oskelnosnap conflicts.");
  }
}

// A repository built from its name alone is enabled, with empty baseurl and mirrorlist.
TEST(DeploymentUtils, RepositoryText) {
  EXPECT_EQ(oskelinstaller::SRepositoryInfo("r").ToString(),
            "Reponame: [r], enabled: [true], baseurl: [], mirrorlist: []");
}

}  // namespace
