#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "installer/linux_qd_package_deployer.h"
#include "posixsysteminfolib/distribution_info.h"

namespace oskelinstaller {

// The host's distribution paired with the package deployer made for it. Every package operation goes
// to that deployer unchanged, failures included.
class CLinuxPackageInstaller {
 public:
  // Detects the distribution (once per process) and creates its deployer, which finds the packaging
  // tools and writes its admin file.
  CLinuxPackageInstaller();
  // With the given distribution and deployer, for tests of the forwarding.
  CLinuxPackageInstaller(
      const std::shared_ptr<posixsysteminfolib::system::SDistributionInfo>& distributionInfo,
      const boost::shared_ptr<ILinuxQdPackageDeployer>& deployer);
  // Releases the deployer (which removes its admin file) before the distribution information.
  ~CLinuxPackageInstaller();
  CLinuxPackageInstaller(const CLinuxPackageInstaller&) = delete;
  CLinuxPackageInstaller& operator=(const CLinuxPackageInstaller&) = delete;

  void InstallPackages(const std::vector<std::string>& paths, const SInstallOptions& options);
  void RemovePackages(const std::vector<std::string>& names, bool flag);
  void UpdatePackages(const std::vector<std::string>& paths, const SInstallOptions& options);
  void InstallOrUpdatePackagesByName(const std::vector<std::string>& names, const SInstallOptions& options);
  SDeployerOperationStatus InstallOrUpdatePackagesEx(const std::vector<std::string>& paths,
                                                     const SInstallOptions& options);
  SDeployerOperationStatus RemovePackagesEx(const std::vector<std::string>& names, bool flag);
  SDeployerOperationStatus InstallOrUpdatePackagesByNameEx(const std::vector<std::string>& names,
                                                           const SInstallOptions& options);
  bool CanRemovePackageWithoutDeps(const std::string& name);
  std::vector<SLinuxQdPackageTargetStatus> GetInstalledPackageDetails(const std::string& name);
  SLinuxQdPackageTargetStatus GetPackageDetailsByFilename(const std::string& path);
  std::string GetPackageNamePatternForFilename();
  SLinuxPackageName GetPackageNameFromFile(const std::string& path);
  SLinuxSystemSupport IsSystemSupported();
  ELinuxQdPackageDeployerType GetDeployerType();
  void ImportPublicKey(bool trusted, const std::string& key);
  std::shared_ptr<posixsysteminfolib::system::SDistributionInfo> GetDistributionInfo() const;
  // The number before the first "." of the installed kernel-module patch package's release; 0 when
  // none is installed.
  std::uint64_t GetInstalledKmodPatchNumber();

 private:
  // Declared in this order so that the deployer goes first.
  std::shared_ptr<posixsysteminfolib::system::SDistributionInfo> m_distributionInfo;
  boost::shared_ptr<ILinuxQdPackageDeployer> m_deployer;
};

}  // namespace oskelinstaller
