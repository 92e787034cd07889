// The package manager factory and the unsupported-system deployer. These tests use the stand-in tools
// of the build's system root, and one takes its pkgadd away for a while: they hold the root's lock.

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "exc/runtime_exc.h"
#include "installer/linux_qd_unsupported_package_deployer.h"
#include "installer/package_manager_factory.h"
#include "installer/sun_svr4_package_deployer.h"
#include "support/log_lines.h"
#include "support/what_of.h"
#include "text/system_root.h"

namespace {

using oskelinstaller::CLinuxQdUnsupportedPackageDeployer;
using oskelinstaller::CPackageManagerFactory;
using oskelinstaller::CSunSvr4PackageDeployer;
using oskelinstaller::SInstallOptions;

TEST(PackageManagerFactory, EverySystemGetsTheSvr4Deployer) {
  log_lines_t log;
  std::string admin;
  {
    // Both 13 here and 0 below detect the Impersonal manager.
    const boost::shared_ptr<ILinuxQdPackageDeployer> deployer = CPackageManagerFactory::CreateDeployer(13);
    const auto* svr4 = dynamic_cast<const CSunSvr4PackageDeployer*>(deployer.get());
    ASSERT_NE(svr4, nullptr);
    // The path is copied out so that the file's removal can be checked once the deployer has gone
    // out of scope.
    admin = svr4->GetAdminFilePath();
    const std::string prefix = util::system_path("/tmp") + "/.oskel-installation-settings-";
    // compare returns 0 over the prefix's length only when the path begins with the root's tmp
    // plus the settings prefix.
    EXPECT_EQ(admin.compare(0, prefix.size(), prefix), 0) << admin;
    EXPECT_TRUE(std::filesystem::exists(admin));
  }
  // Releasing the deployer at the end of the block has deleted its admin file.
  EXPECT_FALSE(std::filesystem::exists(admin));
  // Exactly one line comes from the CreateDeployer call; it is checked before DetectPackageManager
  // runs below.
  EXPECT_EQ(log.With("Package manager is"),
            std::vector<std::string>{"installer| Package manager is [Impersonal]."});
  EXPECT_EQ(CPackageManagerFactory::DetectPackageManager(0), ELinuxQdPackageDeployerType::Impersonal);
  EXPECT_NE(dynamic_cast<CSunSvr4PackageDeployer*>(
                CPackageManagerFactory::CreateDeployerByType(ELinuxQdPackageDeployerType::Impersonal).get()),
            nullptr);
}

TEST(PackageManagerFactory, OtherTypesGetTheUnsupportedDeployer) {
  // Enum values 0 through 4 all map to the unsupported deployer, so Impersonal's value lies
  // outside that range.
  for (int type = 0; type <= 4; ++type) {
    const boost::shared_ptr<ILinuxQdPackageDeployer> deployer =
        CPackageManagerFactory::CreateDeployerByType(static_cast<ELinuxQdPackageDeployerType>(type));
    ASSERT_NE(dynamic_cast<CLinuxQdUnsupportedPackageDeployer*>(deployer.get()), nullptr) << type;
  }
  CLinuxQdUnsupportedPackageDeployer deployer;
  // IsSystemSupported answers instead of throwing, whereas each call listed below must throw
  // runtime_exc_t with code 0.
  EXPECT_FALSE(deployer.IsSystemSupported().isSystemSupported);
  const std::function<void()> calls[] = {
      [&] { deployer.InstallPackages({"a"}, SInstallOptions()); },
      [&] { deployer.UpdatePackages({}, SInstallOptions()); },
      [&] { deployer.RemovePackages({"a"}, true, false); },
      [&] { deployer.InstallOrUpdatePackagesByName({"a"}, SInstallOptions()); },
      [&] { deployer.CanRemovePackageWithoutDeps("a"); },
      [&] { deployer.GetPackageDetailsByFilename("a"); },
      [&] { deployer.GetInstalledPackageDetails("a"); },
      [&] { deployer.GetDeployerType(); },
      [&] { deployer.GetPackageNamePatternForFilename(); },
      [&] { deployer.GetPackageNameFromFile("a"); },
      [&] { deployer.ImportPublicKey(false, "k"); },
      [&] { deployer.GetRepositories(); },
  };
  for (const auto& call : calls) {
    try {
      call();
      // Reached only when the call returned normally.
      ADD_FAILURE() << "nothing thrown";
    } catch (const exc::runtime_exc_t& e) {
      EXPECT_EQ(std::string(e.what()), "Operating system is not supported.");
      EXPECT_EQ(e.get_code(), 0);
    }
  }
}

// Moves a file away for the lifetime of the object.
class CMovedAway {
 public:
  // The throwing overload of rename is used, so a missing file fails the constructor, and the
  // destructor then never runs.
  explicit CMovedAway(const std::string& path) : m_path(path), m_away(path + ".away") {
    std::filesystem::rename(m_path, m_away);
  }
  // Runs during unwinding as well, so the tool is restored even when the deployer throws.
  ~CMovedAway() { std::filesystem::rename(m_away, m_path); }

 private:
  std::string m_path;
  std::string m_away;
};

TEST(PackageManagerFactory, AMissingToolFailsTheDeployer) {
  const std::string text = what_of([] {
    // Created inside the lambda, so pkgadd is back in place before what_of returns and before any
    // assertion runs.
    CMovedAway away(util::system_path("/usr/sbin/pkgadd"));
    CPackageManagerFactory::CreateDeployer(13);
  });
  // Only the trailing trace line is compared.
  const std::string trace = "\n--tr:Failed to get full path for binary pkgadd.";
  ASSERT_GE(text.size(), trace.size());
  EXPECT_EQ(text.substr(text.size() - trace.size()), trace) << text;
}

TEST(PackageManagerFactory, AProbeStopsAtItsFirstMissingUtility) {
  log_lines_t log;
  // yum is absent from the root's tools, so the probe fails at its first utility lookup.
  EXPECT_FALSE(CPackageManagerFactory::IsYumAvailable());
  EXPECT_EQ(log.With("is not found"), std::vector<std::string>{"installer| Utility [yum] is not found."});
  // The lookups run `which`, whose command lines the process log shows.
  const std::vector<std::string> lookups = log.With("which with arguments");
  // A single which call shows that no later utility of the probe was looked up.
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_NE(lookups.front().find("yum"), std::string::npos) << lookups.front();
}

}  // namespace
