// The package commands run as the program against the build's system root: install, check, update,
// a refused downgrade and removal of packages made here with the stand-in pkgtrans, then a real
// package from the shared fixtures.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/program/fake_tool.h"
#include "installer/program/package_test_base.h"
#include "support/read_file.h"
#include "support/svr4_package.h"
#include "text/system_root.h"

namespace {

namespace fs = std::filesystem;

using installer_test::fake_tool_t;
using installer_test::SProcessResult;

// The document check-package-name prints when no package of that name is installed; the test
// compares it after removing "a".
const char kNoPackage[] = "<LinuxQdPackageTargetStatusVec />\n";

// The whole output of a refused command, trailing blank line included; `message` must already be
// XML-escaped, as the `&lt;` and `&amp;` in the cases below show.
std::string ErrorDocument(const std::string& message) {
  return "<XmlData type=\"Exception\" exceptionType=\"GenericExc\" message=\"" + message + "\"/>\n\n";
}

// Paths the package changes under the root, from the pkgmap the stand-in keeps for an installed
// package (relative entries lie under the package's BASEDIR).
std::vector<std::string> InstalledPaths(const std::string& package) {
  const std::string record = util::system_path("/var/sadm/pkg/" + package);
  // Without a BASEDIR line in pkginfo, relative pkgmap entries are taken to lie under the root
  // directory.
  std::string basedir = "/";
  std::istringstream info(read_file(record + "/pkginfo"));
  for (std::string line; std::getline(info, line);) {
    // 8 is the length of "BASEDIR=", so "BASEDIR=/opt/x" gives "/opt/x".
    if (line.rfind("BASEDIR=", 0) == 0) basedir = line.substr(8);
  }
  std::vector<std::string> paths;
  std::istringstream map(read_file(record + "/pkgmap"));
  for (std::string line; std::getline(map, line);) {
    std::istringstream words(line);
    std::string part, type, cls, path;
    // Lines with fewer than four words, the ':' header line and entries of type i are skipped; the
    // type i entries are the package's own information files, not paths it puts under the root.
    if (!(words >> part >> type >> cls >> path) || type == "i" || line[0] == ':') continue;
    // Keeps only what comes before '=', so a link entry such as "bin/x=../y" yields "bin/x".
    path = path.substr(0, path.find('='));
    // A relative path is joined under BASEDIR before it is mapped into the system root; with
    // BASEDIR "/opt/x", "bin/a-tool" becomes "/opt/x/bin/a-tool".
    paths.push_back(util::system_path(path[0] == '/' ? path : basedir + "/" + path));
  }
  return paths;
}

class PackageCommands : public installer_test::package_test_base_t {
 protected:
  PackageCommands() : package_test_base_t({"a", "b", "CSWcommon"}) {}

  // A package `name` of the given version, as a datastream file made by pkgtrans; its postinstall
  // prints a deployer message line. Packages share their base folder, not their files.
  std::string MakePackage(const std::string& name, const std::string& version) {
    svr4_package::PackageSpec spec;
    spec.pkg = name;
    spec.version = version;
    spec.items = {{'d', "bin", "0755", ""},
                  {'f', "bin/" + name + "-tool", "0755", "#!/bin/sh\necho " + version + "\n"}};
    spec.scripts["postinstall"] = "echo DEPLOY_INFO: " + name + " " + version + " installed\nexit 0\n";
    // The datastream is written into the test's temporary directory by the root's pkgtrans, and
    // its path is what the commands take after --packages.
    return svr4_package::MakeDatastream(util::system_path("/usr/bin/pkgtrans"), m_dir.path(), spec);
  }

  // The full check-package-name output for one installed package, with an empty Release and no
  // conflicts.
  std::string StatusOf(const std::string& name, const std::string& description, const std::string& version) {
    return "<LinuxQdPackageTargetStatusVec><LinuxQdPackageTargetStatus Name=\"" + name + "\" Description=\"" +
           description + "\" VersionStr=\"" + version +
           "\" Release=\"\"><Conflicts /></LinuxQdPackageTargetStatus></LinuxQdPackageTargetStatusVec>\n";
  }
};

TEST_F(PackageCommands, InstallCheckUpdateRefuseDowngradeAndRemove) {
  const std::string a10 = MakePackage("a", "1.0");
  const std::string a11 = MakePackage("a", "1.1");
  const std::string b10 = MakePackage("b", "1.0");

  // One comma-separated list installs both packages in a single run; success prints nothing on
  // either output.
  SProcessResult result = Run({"install-packages", "--packages", a10 + "," + b10});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(fs::exists(util::system_path("/var/sadm/pkg/a")));
  EXPECT_TRUE(fs::exists(util::system_path("/var/sadm/pkg/b")));
  // Every successful run must have removed the admin file it wrote for the tools.
  EXPECT_EQ(AdminFilesLeft(), std::vector<std::string>{});

  result = Run({"check-package-name", "--name", "a"});
  EXPECT_EQ(result.out, StatusOf("a", "Package made by the stand-in tests", "1.0"));
  EXPECT_EQ(result.status, 0);

  result = Run({"update-packages", "--packages", a11});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Run({"check-package-name", "--name", "a"}).out,
            StatusOf("a", "Package made by the stand-in tests", "1.1"));

  // Going from 1.1 back to 1.0 is refused with status 1, and the message names the version that is
  // installed.
  result = Run({"update-packages", "--packages", a10});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("[a] version [1.1]"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Downgrade is not possible."), std::string::npos) << result.out;
  // Refused before any package is added: the log shows the child processes' command lines.
  EXPECT_NE(LastLog().find("/usr/bin/pkginfo, -l, -d, " + a10), std::string::npos);
  EXPECT_EQ(LastLog().find("/usr/sbin/pkgadd,"), std::string::npos);
  EXPECT_EQ(Run({"check-package-name", "--name", "a"}).out,
            StatusOf("a", "Package made by the stand-in tests", "1.1"));

  // Removal takes package names, not datastream files.
  result = Run({"remove-packages", "--packages", "a,b"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(Run({"check-package-name", "--name", "a"}).out, kNoPackage);
  EXPECT_FALSE(fs::exists(util::system_path("/var/sadm/pkg/b")));
  EXPECT_EQ(AdminFilesLeft(), std::vector<std::string>{});
}

// pkgadd's statuses 10 and 20 ask for a reboot; the package is in place, so the command succeeds.
TEST_F(PackageCommands, RebootStatusesOfPkgaddAreSuccesses) {
  const std::string file = MakePackage("a", "1.0");
  for (const char* status : {"10", "20"}) {
    // For this iteration pkgadd is a script that only exits with 10 or 20, without adding
    // anything.
    fake_tool_t pkgadd(util::system_path("/usr/sbin/pkgadd"),
                       std::string("#!/bin/sh\nexit ") + status + "\n");
    const SProcessResult result = Run({"install-packages", "--packages", file});
    EXPECT_EQ(result.out, "") << status;
    EXPECT_EQ(result.status, 0) << status;
    // The log shows that pkgadd was really called, so the status checked came from that call.
    EXPECT_NE(LastLog().find("/usr/sbin/pkgadd, -G, -a, "), std::string::npos) << status;
  }
}

TEST_F(PackageCommands, PackageListsWithoutPackagesChangeNothing) {
  for (const char* command : {"install-packages", "update-packages", "remove-packages"}) {
    // No --packages option at all: the command succeeds with empty output and changes nothing.
    const SProcessResult result = Run({command});
    EXPECT_EQ(result.out, "") << command;
    EXPECT_EQ(result.status, 0) << command;
  }
  EXPECT_EQ(AdminFilesLeft(), std::vector<std::string>{});
}

TEST_F(PackageCommands, RefusedNamesAndOperationsPrintTheErrorDocument) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } const cases[] = {
      {{"remove-packages", "--packages", ",a"}, "Invalid package name []."},
      {{"remove-packages", "--packages", "-R/x"}, "Invalid package name [-R/x]."},
      {{"install-or-update-packages-by-names", "--packages", "x"},
       "Method virtual oskelinstaller::SDeployerOperationStatus "
       "oskelinstaller::CSunSvr4PackageDeployer::InstallOrUpdatePackagesByNameEx(const "
       "std::vector&lt;std::__cxx11::basic_string&lt;char&gt; &gt;&amp;, "
       "const oskelinstaller::SInstallOptions&amp;) is not implemented."},
  };
  for (const Case& c : cases) {
    const SProcessResult result = Run(c.args);
    EXPECT_EQ(result.out, ErrorDocument(c.message)) << c.args.front();
    EXPECT_EQ(result.status, 1) << c.args.front();
  }
}

TEST_F(PackageCommands, ARealPackageInstallsAndRemovesCompletely) {
  const std::string file = std::string(OSKEL_SVR4_FIXTURES) + "/CSWcommon.pkg";
  // The fixtures directory may lack the sample package; the test is then skipped instead of
  // failing.
  if (!fs::exists(file)) GTEST_SKIP() << "no sample packages in " << OSKEL_SVR4_FIXTURES;
  SProcessResult result = Run({"install-packages", "--packages", file});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "");

  result = Run({"check-package-name", "--name", "CSWcommon"});
  EXPECT_NE(result.out.find("VersionStr=\"1.5,REV=2010.12.11\""), std::string::npos) << result.out;
  EXPECT_EQ(result.status, 0);

  // Updating with the same file fails, because the version string "1.5,REV=2010.12.11" cannot be
  // parsed for the version comparison.
  result = Run({"update-packages", "--packages", file});
  EXPECT_EQ(result.out, ErrorDocument("Invalid string [1.5,REV=2010.12.11] format."));
  EXPECT_EQ(result.status, 1);

  // The paths are collected before removal, because removal also deletes the record that lists
  // them.
  const std::vector<std::string> paths = InstalledPaths("CSWcommon");
  ASSERT_FALSE(paths.empty());
  result = Run({"remove-packages", "--packages", "CSWcommon"});
  EXPECT_EQ(result.status, 0) << result.out;
  // symlink_status counts a dangling link as still present, so a leftover link also fails the
  // test.
  for (const std::string& path : paths) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
}

}  // namespace
