// The facade drives the stand-in tools of the build's system root. Each test runs in a process of its
// own, so the distribution detection (uname) happens once per test.
#include "installer/installer_facade.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>
#include <vector>

#include "installer_test_support.h"
#include "support/log_lines.h"
#include "support/read_file.h"
#include "support/scoped_temp_dir.h"
#include "support/svr4_package.h"
#include "support/what_of.h"
#include "text/system_root.h"

namespace {

namespace fs = boost::filesystem;

using installer_test::conf_param_t;
using installer_test::write_script;
using oskelinstaller::CInstallerFacade;

// The admin files of live deployers in the system root's /tmp.
std::vector<std::string> admin_files() {
  // Only bare file names are kept, not full paths, so a later snapshot can be compared against an
  // earlier one with a plain vector equality.
  std::vector<std::string> files;
  // A default-constructed directory_iterator is the end sentinel, so the loop makes one
  // non-recursive pass over the /tmp that util::system_path resolves inside the system root.
  for (fs::directory_iterator entry(util::system_path("/tmp")), end; entry != end; ++entry) {
    const std::string name = entry->path().filename().string();
    // The prefix is exactly 29 characters long, so only names that start with the whole prefix
    // match, and a name shorter than the prefix compares unequal.
    if (name.compare(0, 29, ".oskel-installation-settings-") == 0) files.push_back(name);
  }
  return files;
}

// Keeps a file of the system root as it was, or removes it again when it did not exist.
class file_guard_t {
 public:
  // Existence and content are captured at construction, so the guard must be created before the
  // test touches the file for the destructor to restore the earlier state.
  explicit file_guard_t(const std::string& path) : m_path(path), m_existed(fs::exists(path)) {
    if (m_existed) m_content = read_file(path);
  }
  // The destructor either rewrites the saved bytes in binary, truncating whatever the test left,
  // or removes the file. The error_code overload of remove keeps the destructor from throwing when
  // the file is already gone.
  ~file_guard_t() {
    boost::system::error_code ignored;
    if (m_existed) {
      std::ofstream(m_path, std::ios::binary | std::ios::trunc) << m_content;
    } else {
      fs::remove(m_path, ignored);
    }
  }
  // Copying is deleted because two guards for one path would both restore or remove the file on
  // destruction.
  file_guard_t(const file_guard_t&) = delete;
  file_guard_t& operator=(const file_guard_t&) = delete;

 private:
  std::string m_path;
  bool m_existed;
  // This is meaningful only when m_existed is true. It is otherwise left empty and never written
  // back.
  std::string m_content;
};

// The tests here need the stand-ins of a system root.
#define REQUIRE_SYSTEM_ROOT() \
  if (util::system_root().empty()) GTEST_SKIP() << "needs the stand-ins of a system root"

// Shows that one facade creates its deployer once and shares it. GetLinuxInstaller returns the
// same pointer twice, exactly one admin file exists while the facade lives, and the log shows a
// single round of tool lookups and uname calls.
TEST(InstallerFacade, PackageOperationsShareOneInstallerPerFacade) {
  REQUIRE_SYSTEM_ROOT();
  // The snapshot is taken before the facade exists, because /tmp may already hold admin files from
  // other deployers. The test then checks one more file while the facade lives and the same list
  // after it is gone.
  const std::vector<std::string> before = admin_files();
  // The log is declared outside the inner block, so the counts taken after the facade is destroyed
  // still read it.
  log_lines_t log;
  {
    // The inner scope ends the facade's life before the following comparison, which checks that
    // destroying it removes its admin file.
    CInstallerFacade facade;
    EXPECT_TRUE(facade.GetInstalledPackageDetails("OskelAgent").empty());
    EXPECT_TRUE(facade.IsSystemSupported());
    EXPECT_EQ(facade.GetLinuxInstaller().get(), facade.GetLinuxInstaller().get());
    EXPECT_EQ(before.size() + 1, admin_files().size());
  }
  EXPECT_EQ(before, admin_files());
  // One deployer: pkgrm, pkginfo, pkgadd and pkgparam looked up once.
  EXPECT_EQ(4u, log.With("Creating child process: which").size());
  // Each uname query appears once, matching the once-per-process detection described in the
  // header.
  EXPECT_EQ(1u, log.With("uname with arguments: -r").size());
  EXPECT_EQ(1u, log.With("uname with arguments: -v").size());
}

// Installing an empty list still builds the installer. The four which lookups appear even though
// nothing is installed, so creation is not skipped on empty input.
TEST(InstallerFacade, AnEmptyInstallListStillCreatesTheInstaller) {
  REQUIRE_SYSTEM_ROOT();
  log_lines_t log;
  CInstallerFacade facade;
  facade.InstallPackages({});
  EXPECT_EQ(4u, log.With("Creating child process: which").size());
}

TEST(InstallerFacade, AFailedCreationIsRetriedByTheNextCall) {
  REQUIRE_SYSTEM_ROOT();
  const std::string pkgadd = util::system_path("/usr/sbin/pkgadd");
  const std::string aside = pkgadd + ".aside";
  // With pkgadd moved aside, creating the installer fails. It is put back right after the failure
  // is captured, before any ASSERT can end the test early and leave the system root changed.
  fs::rename(pkgadd, aside);
  CInstallerFacade facade;
  const std::string failure = what_of([&] { facade.InstallPackages({}); });
  fs::rename(aside, pkgadd);
  // The failure text is a chain of messages joined by "\n--tr:". The pkgadd lookup message must be
  // followed by at least one more layer, and "Unable to create linux installer." must be the
  // outermost, last one.
  const std::string tail =
      "\n--tr:Failed to get full path for binary pkgadd.\n"
      "--tr:";
  EXPECT_NE(std::string::npos, failure.find(tail)) << failure;
  const std::string last = "\n--tr:Unable to create linux installer.";
  // This guard keeps the substr below from computing size() - last.size() on a shorter message,
  // where the unsigned subtraction would wrap and substr would throw.
  ASSERT_GE(failure.size(), last.size());
  EXPECT_EQ(last, failure.substr(failure.size() - last.size()));
  // The same facade succeeds on its next call, so a failed creation is not remembered. The
  // installer is built once the tool is back.
  EXPECT_NO_THROW(facade.InstallPackages({}));
  EXPECT_TRUE(facade.GetLinuxInstaller());
}

TEST(InstallerFacade, StartAndStopDriveSvcadmWithTheServiceName) {
  REQUIRE_SYSTEM_ROOT();
  const std::string services = util::system_path("/var/svc/services");
  // The guard restores the services file however the test ends, including after a failed ASSERT.
  file_guard_t keep(services);
  const std::string svcadm = util::system_path("/usr/sbin/svcadm");
  log_lines_t log;
  CInstallerFacade facade;
  facade.StartService();
  EXPECT_NE(std::string::npos, read_file(services).find("svc:/application/oskelsvc:default online"));
  EXPECT_EQ(1u, log.With("Creating child process: " + svcadm + " with arguments: enable, oskelsvc").size());
  EXPECT_EQ(1u, log.With("Starting oskel service.").size());
  facade.StopService();
  EXPECT_NE(std::string::npos, read_file(services).find("svc:/application/oskelsvc:default disabled"));
  EXPECT_EQ(1u, log.With("Stopping oskel service.").size());
  // No installer is made for the service.
  EXPECT_TRUE(log.With("Creating child process: which").empty());

  // With the services file emptied, svcadm finds no instance to match and exits with code 1. The
  // facade reports that as a chain whose innermost layer is the command failure.
  std::ofstream(services, std::ios::binary | std::ios::trunc) << "";
  const std::string failure = what_of([&] { facade.StartService(); });
  const std::string head =
      "Failed to run command [" + svcadm +
      " enable oskelsvc], error code [1], error [svcadm: Pattern 'oskelsvc' doesn't match "
      "any instances";
  // A find result of 0 means the svcadm failure text is the innermost message, at the very start
  // of the chain.
  EXPECT_EQ(0u, failure.find(head)) << failure;
  const std::string last = "\n--tr:Failed to start oskel service.";
  ASSERT_GE(failure.size(), last.size());
  EXPECT_EQ(last, failure.substr(failure.size() - last.size()));
  // The failure is logged once, as a "Failed." suffix on the start message.
  EXPECT_EQ(1u, log.With("Starting oskel service. Failed.").size());
}

// The fixture's temporary folder holds the configurator scripts that the tests point the
// core/configuratorPath key at.
class AgentVersion : public ::testing::Test {
 protected:
  // A configurator printing `output` and exiting with `status`.
  std::string Configurator(const std::string& output, int status) {
    const std::string path = m_dir.file("oskelconfig");
    // The script exits 9 for any arguments other than exactly "-v", so a configurator called
    // another way never prints a version. The output is passed to printf inside single quotes, so
    // a "\\n" in the C++ literal reaches printf as \n and becomes a newline.
    write_script(path,
                 "[ \"$*\" = -v ] || exit 9\nprintf '" + output + "'\nexit " + std::to_string(status) + "\n");
    return path;
  }

  scoped_temp_dir_t m_dir;
};

TEST_F(AgentVersion, TheConfiguratorsAnswerIsTakenWithoutTheInstaller) {
  struct Case {
    std::string output;
    std::string version;
  };
  const Case cases[] = {{"v1.2.3.4\\n", "1.2.3.4"}, {"vX\\n", "0.0.0.0"}, {"v\\n", "0.0.0.0"}};
  for (const Case& c : cases) {
    // The key is set for one loop pass only. Its guard is destroyed at the end of each pass, and a
    // fresh log and facade keep the counts per case.
    conf_param_t configurator("core", "configuratorPath", Configurator(c.output, 0));
    log_lines_t log;
    CInstallerFacade facade;
    EXPECT_EQ(c.version, facade.GetAgentVersion().ToString()) << c.output;
    EXPECT_TRUE(log.With("Try to get version by package").empty()) << c.output;
    EXPECT_TRUE(log.With("pkginfo").empty()) << c.output;
    EXPECT_TRUE(log.With("Package manager is").empty()) << c.output;
    EXPECT_EQ(1u, log.With("Retrieving agent version. ok.").size()) << c.output;
  }
}

TEST_F(AgentVersion, AConfiguratorThatCannotTellLeadsToThePackage) {
  REQUIRE_SYSTEM_ROOT();
  // This path lies in a folder that is never created, so the facade logs the utility as not found
  // and falls back to the package.
  const std::string missing = m_dir.file("none/oskelconfig");
  struct Case {
    std::string configurator;
    std::string logged;
  };
  // The cases cover empty output, a non-zero exit status, and a missing utility. Each is expected
  // to log its own reason and then query the package.
  const Case cases[] = {
      {Configurator("", 0), "Failed to get version from oskelconfig."},
      {Configurator("v1.2.3.4\\n", 3), "Failed to get version from oskelconfig."},
      {missing, "Utility [" + missing + "] not found."},
  };
  for (const Case& c : cases) {
    conf_param_t configurator("core", "configuratorPath", c.configurator);
    log_lines_t log;
    CInstallerFacade facade;
    EXPECT_EQ("0.0.0.0", facade.GetAgentVersion().ToString()) << c.configurator;
    EXPECT_EQ(1u, log.With(c.logged).size()) << c.configurator;
    EXPECT_EQ(1u, log.With("Try to get version by package [OskelAgent].").size()) << c.configurator;
    EXPECT_EQ(1u, log.With("Package manager is [Impersonal].").size()) << c.configurator;
    EXPECT_EQ(1u, log.With("/usr/bin/pkginfo, -l, OskelAgent").size()) << c.configurator;
    EXPECT_EQ(1u, log.With("Retrieving agent version. ok.").size()) << c.configurator;
  }
}

// Removes the package from the system root at the end, whatever the test left, and the folders its
// installation made (the package's BASEDIR and its parent) when they are empty.
class installed_package_t {
 public:
  // This records which of /opt/oskeltest and /opt are absent before the install. The child is
  // listed before its parent, so removing in that order can empty the parent first.
  explicit installed_package_t(const std::string& name) : m_name(name) {
    for (const char* folder : {"/opt/oskeltest", "/opt"}) {
      if (!fs::exists(util::system_path(folder))) m_newFolders.push_back(util::system_path(folder));
    }
  }
  // A fresh facade removes the package. Any exception is turned into a test failure, because a
  // throwing destructor would end the process.
  ~installed_package_t() {
    try {
      CInstallerFacade().RemovePackages({m_name}, false);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "could not remove " << m_name << ": " << e.what();
    }
    boost::system::error_code ignored;
    // Removal uses the error_code overload, so a folder that still has contents is left in place
    // without an error.
    for (const std::string& folder : m_newFolders) fs::remove(folder, ignored);
  }
  installed_package_t(const installed_package_t&) = delete;
  installed_package_t& operator=(const installed_package_t&) = delete;

 private:
  std::string m_name;
  std::vector<std::string> m_newFolders;
};

TEST_F(AgentVersion, AnInstalledAgentPackageGivesItsVersion) {
  REQUIRE_SYSTEM_ROOT();
  svr4_package::PackageSpec spec;
  spec.pkg = "OskelAgent";
  spec.version = "13.0.2.29";
  spec.items = {{'d', "bin", "0755", ""}, {'f', "bin/tool", "0750", "#!/bin/sh\necho tool\n"}};
  const std::string file =
      svr4_package::MakeDatastream(util::system_path("/usr/bin/pkgtrans"), m_dir.file("build"), spec);
  // The configurator points into a missing folder, which forces GetAgentVersion to fall back to
  // the installed package.
  conf_param_t configurator("core", "configuratorPath", m_dir.file("none/oskelconfig"));
  // The cleanup object is declared before the facade, so it is destroyed after it and the removal
  // runs with a facade of its own.
  installed_package_t cleanup("OskelAgent");
  CInstallerFacade facade;
  facade.InstallPackages({file});
  EXPECT_EQ("13.0.2.29", facade.GetAgentVersion().ToString());
  // No kernel-module patch package is installed.
  EXPECT_EQ(0u, facade.GetInstalledKmodPatchNumber());
}

TEST(ModuleQueries, FailuresNameTheModuleOrLoader) {
  scoped_temp_dir_t dir;
  // The fake modinfo, found first through the PATH prefix, fails with exit code 1 and no output
  // for every module.
  write_script(dir.file("modinfo"), "exit 1\n");
  installer_test::path_prefix_t path(dir.path());
  CInstallerFacade facade;
  EXPECT_EQ(
      "Module [oskelkerncap] is not available, errorCode: [1] stderr: []\n"
      "--tr:Failed to get module [oskelkerncap] version",
      what_of([&] { facade.GetModuleVersion("oskelkerncap"); }));

  // The loader prints a version line but exits with 2. Unlike exit code 1 in the next test, this
  // fails the call and shows the arguments as {--modinfo}.
  const std::string loader = dir.file("kerncap-loader");
  write_script(loader, "echo version 1.2.3\nexit 2\n");
  EXPECT_EQ("Failed to execute command: [" + loader +
                " {--modinfo}], errorCode: [2].\n--tr:Failed to call '" + loader + "' utility.",
            what_of([&] { facade.CheckKernelVersion(loader); }));

  // With no module and no loader the driver version is unknown.
  log_lines_t log;
  EXPECT_EQ("0.0.0.0", facade.GetDriverModuleVersion().ToString());
  EXPECT_EQ(1u, log.With("Kernel module [oskelkerncap] was not found.").size());
  EXPECT_EQ(1u, log.With("Kernel module [kerncap] was not found.").size());
  EXPECT_EQ(1u, log.With("Failed to get driver version.").size());
  EXPECT_EQ(1u, log.With("Retrieving driver version. ok.").size());
}

TEST(ModuleQueries, VersionsAreReadFromModinfoAndLoaders) {
  scoped_temp_dir_t dir;
  // The fake modinfo switches on its third argument, the module name. For kerncap it prints a
  // version with a trailing blank line, for empty it prints nothing, and any other name fails with
  // a stderr line.
  write_script(dir.file("modinfo"),
               "case \"$3\" in\n"
               "  kerncap) printf '5.4.3.2\\n\\n' ;;\n"
               "  empty) ;;\n"
               "  *) echo \"no module $3\" >&2; exit 1 ;;\n"
               "esac\n");
  installer_test::path_prefix_t path(dir.path());
  log_lines_t log;
  CInstallerFacade facade;
  EXPECT_EQ("5.4.3.2", facade.GetModuleVersion("kerncap").ToString());
  // The driver version falls back from oskelkerncap, which modinfo rejects, to kerncap, giving
  // 5.4.3.2.
  EXPECT_EQ("5.4.3.2", facade.GetDriverModuleVersion().ToString());
  EXPECT_EQ(1u, log.With("Kernel module [oskelkerncap] was not found.").size());
  EXPECT_EQ("[empty] module version not found\n--tr:Failed to get module [empty] version",
            what_of([&] { facade.GetModuleVersion("empty"); }));
  EXPECT_EQ(
      "Module [other] is not available, errorCode: [1] stderr: [no module other]\n"
      "--tr:Failed to get module [other] version",
      what_of([&] { facade.GetModuleVersion("other"); }));

  // Exit code 1 only warns; the version starts at the first digit of the first "version" line.
  const std::string loader = dir.file("loader");
  // Tracing this output, the first line containing "version" is "version: v7.1.2". Parsing starts
  // at its first digit, giving 7.1.2 padded to 7.1.2.0. The later "version 9" line is ignored, and
  // exit code 1 adds only the warning.
  write_script(loader, "echo name kerncap\necho 'version: v7.1.2'\necho version 9\nexit 1\n");
  EXPECT_EQ("7.1.2.0", facade.CheckKernelVersion(loader).ToString());
  EXPECT_EQ(1u, log.With("Your Linux kernel version is higher than the version this product build has been "
                         "tested against, which may cause issues with some functionality.")
                    .size());
  // Without any version line, the failure quotes the loader's output.
  write_script(loader, "echo name kerncap\n");
  EXPECT_EQ(
      "Failed to find version information: name kerncap.\n--tr:Failed to call '" + loader + "' utility.",
      what_of([&] { facade.CheckKernelVersion(loader); }));
}

TEST(InstallerFacadeHelpers, FirstStatusAndConstantVersion) {
  // An empty vector fails, while a non-empty one yields its first element unchanged. The constant
  // version is 2.0.0.0.
  EXPECT_EQ("Failed to get the first element. Package vector is empty.",
            what_of([] { oskelinstaller::GetFirstPackageStatus({}); }));
  const SLinuxQdPackageTargetStatus first("a", "", "1", "", {});
  EXPECT_EQ(first, oskelinstaller::GetFirstPackageStatus({first, SLinuxQdPackageTargetStatus()}));
  EXPECT_EQ("2.0.0.0", oskelinstaller::GetConstantVersion().ToString());
}

}  // namespace
