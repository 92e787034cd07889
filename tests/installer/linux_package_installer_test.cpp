/*
 * Tests the Linux package installer over an in-memory deployer. Each installer call must reach the
 * deployer once, in order, with the expected arguments, and deployer failures must pass through
 * unchanged. The installed kmod patch number is taken from the first dot-separated field of the
 * patch's release. The fixture gives every test a fresh deployer and installer.
 */
#include "installer/linux_package_installer.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <string>
#include <vector>

#include "fake_package_deployer.h"
#include "support/log_lines.h"
#include "support/what_of.h"

namespace {

using oskelinstaller::CLinuxPackageInstaller;

class LinuxPackageInstaller : public ::testing::Test {
 protected:
  // The installer gets a default distribution info and shares the fixture's deployer pointer. This
  // lets tests add packages and read the recorded calls after construction.
  LinuxPackageInstaller()
      : m_deployer(boost::make_shared<CFakePackageDeployer>()),
        m_installer(std::make_shared<posixsysteminfolib::system::SDistributionInfo>(), m_deployer) {}

  boost::shared_ptr<CFakePackageDeployer> m_deployer;
  CLinuxPackageInstaller m_installer;
};

TEST_F(LinuxPackageInstaller, ForwardsToTheDeployerWithTheSecondRemoveFlagOff) {
  m_deployer->AddFile("/p/a.pkg", "a", "1.0");
  const oskelinstaller::SInstallOptions options;
  m_installer.InstallPackages({"/p/a.pkg"}, options);
  m_installer.UpdatePackages({"/p/a.pkg"}, options);
  m_installer.InstallOrUpdatePackagesByName({"a"}, options);
  m_installer.InstallOrUpdatePackagesEx({"/p/a.pkg"}, options);
  m_installer.InstallOrUpdatePackagesByNameEx({"a"}, options);
  // Both remove calls reach the deployer with a false third flag, whatever second flag was passed.
  m_installer.RemovePackages({"a", "b"}, true);
  m_installer.RemovePackagesEx({"a"}, false);
  EXPECT_TRUE(m_installer.CanRemovePackageWithoutDeps("a"));
  EXPECT_EQ("a", m_installer.GetPackageNameFromFile("/p/a.pkg").PackageName);
  EXPECT_EQ("1.0", m_installer.GetPackageDetailsByFilename("/p/a.pkg").VersionStr);
  EXPECT_TRUE(m_installer.GetInstalledPackageDetails("a").empty());
  EXPECT_TRUE(m_installer.IsSystemSupported().isSystemSupported);
  // IsSystemSupported does not appear among the calls, so its answer comes without the deployer.
  EXPECT_EQ((std::vector<std::string>{
                "InstallPackages([/p/a.pkg])",
                "UpdatePackages([/p/a.pkg])",
                "InstallOrUpdatePackagesByName([a])",
                "InstallOrUpdatePackagesEx([/p/a.pkg])",
                "InstallOrUpdatePackagesByNameEx([a])",
                "RemovePackages([a, b], true, false)",
                "RemovePackagesEx([a], false, false)",
                "CanRemovePackageWithoutDeps(a)",
                "GetPackageNameFromFile(/p/a.pkg)",
                "GetPackageDetailsByFilename(/p/a.pkg)",
                "GetInstalledPackageDetails(a)",
            }),
            m_deployer->Calls());
  // A deployer failure passes unchanged.
  EXPECT_EQ("No package file [/p/none.pkg].",
            what_of([&] { m_installer.GetPackageNameFromFile("/p/none.pkg"); }));
}

TEST_F(LinuxPackageInstaller, KmodPatchNumberIsTheFirstFieldOfTheRelease) {
  log_lines_t log;
  // With no patch installed the number is 0, and the retrieval is still logged as ok.
  EXPECT_EQ(0u, m_installer.GetInstalledKmodPatchNumber());
  EXPECT_EQ(1u, log.With("Retrieving installed oskel kmod patch number. ok.").size());

  // A release of "12.el8" gives 12.
  m_deployer->AddInstalled("kmod-kerncap-patch", "1.0", "12.el8");
  EXPECT_EQ(12u, m_installer.GetInstalledKmodPatchNumber());
}

TEST_F(LinuxPackageInstaller, AnUnreadablePatchReleaseFailsWithItsStep) {
  // For "x.1" the first field "x" fails the conversion, and the message is wrapped with the
  // patch-number step.
  m_deployer->AddInstalled("kmod-oskelsnap-patch", "1.0", "x.1");
  EXPECT_EQ(
      "Cannot convert string value to unsigned integer. Given string: [x].\n"
      "--tr:Failed to get oskel kmod patch number",
      what_of([&] { m_installer.GetInstalledKmodPatchNumber(); }));
}

}  // namespace
