#pragma once

#include <string>
#include <vector>

#include "installer/linux_qd_package_deployer.h"

namespace oskelinstaller {

// "Operating system is not supported.", the failure of every operation of the deployer below.
extern const std::string kOperatingSystemIsNotSupported;

// The deployer of a system that no package manager of this installer supports: it says so through
// IsSystemSupported (false), and every other operation throws exc::runtime_exc_t
// "Operating system is not supported." (code 0).
class CLinuxQdUnsupportedPackageDeployer : public ILinuxQdPackageDeployer {
 public:
  void InstallPackages(const std::vector<std::string>& paths, const SInstallOptions& options) override;
  void UpdatePackages(const std::vector<std::string>& paths, const SInstallOptions& options) override;
  void RemovePackages(const std::vector<std::string>& names, bool first, bool second) override;
  void InstallOrUpdatePackagesByName(const std::vector<std::string>& names,
                                     const SInstallOptions& options) override;
  SDeployerOperationStatus InstallOrUpdatePackagesEx(const std::vector<std::string>& paths,
                                                     const SInstallOptions& options) override;
  SDeployerOperationStatus RemovePackagesEx(const std::vector<std::string>& names, bool first,
                                            bool second) override;
  SDeployerOperationStatus InstallOrUpdatePackagesByNameEx(const std::vector<std::string>& names,
                                                           const SInstallOptions& options) override;
  bool CanRemovePackageWithoutDeps(const std::string& name) override;
  SLinuxQdPackageTargetStatus GetPackageDetailsByFilename(const std::string& path) override;
  std::vector<SLinuxQdPackageTargetStatus> GetInstalledPackageDetails(const std::string& name) override;
  ELinuxQdPackageDeployerType GetDeployerType() override;
  std::string GetPackageNamePatternForFilename() override;
  SLinuxPackageName GetPackageNameFromFile(const std::string& path) override;
  SLinuxSystemSupport IsSystemSupported() override;
  void ImportPublicKey(bool trusted, const std::string& key) override;
  std::vector<SRepositoryInfo> GetRepositories() override;
};

}  // namespace oskelinstaller
