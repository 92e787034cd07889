#pragma once

#include <string>
#include <vector>

#include "api/linux_package_name.h"
#include "api/linux_qd_package_deployer_type.h"
#include "api/linux_qd_package_target_status.h"
#include "api/linux_system_support.h"
#include "installer/deployer_operation_status.h"

namespace oskelinstaller {

// The options of an install or update call. Every caller passes the default value and no deployer of
// this system reads a field; they are kept for package managers that would.
struct SInstallOptions {
  bool allowDowngrade = false;
  std::vector<std::string> excludedPackages;
  bool skipSignatureCheck = false;
  bool ignoreDependencies = false;
};

// One package repository of a repository-based package manager.
struct SRepositoryInfo {
  explicit SRepositoryInfo(const std::string& repositoryName);

  std::string name;
  std::string baseurl;
  std::string mirrorlist;
  bool enabled;

  // "Reponame: [<name>], enabled: [true|false], baseurl: [<baseurl>], mirrorlist: [<mirrorlist>]".
  std::string ToString() const;
};

}  // namespace oskelinstaller

// A package manager of the host, held by boost::shared_ptr. Operations come in pairs: the "Ex" form
// reports a failed package in the returned status and does not throw for it; the plain form runs the
// Ex form and rethrows the status's exception as it is.
class ILinuxQdPackageDeployer {
 public:
  virtual ~ILinuxQdPackageDeployer() = default;

  // Package files, installed or updated in the given order.
  virtual void InstallPackages(const std::vector<std::string>& paths,
                               const oskelinstaller::SInstallOptions& options) = 0;
  virtual void UpdatePackages(const std::vector<std::string>& paths,
                              const oskelinstaller::SInstallOptions& options) = 0;
  // Installed packages by name; the two flags are passed through to the Ex form unread.
  virtual void RemovePackages(const std::vector<std::string>& names, bool first, bool second) = 0;
  virtual void InstallOrUpdatePackagesByName(const std::vector<std::string>& names,
                                             const oskelinstaller::SInstallOptions& options) = 0;

  virtual oskelinstaller::SDeployerOperationStatus InstallOrUpdatePackagesEx(
      const std::vector<std::string>& paths, const oskelinstaller::SInstallOptions& options) = 0;
  virtual oskelinstaller::SDeployerOperationStatus RemovePackagesEx(const std::vector<std::string>& names,
                                                                    bool first, bool second) = 0;
  virtual oskelinstaller::SDeployerOperationStatus InstallOrUpdatePackagesByNameEx(
      const std::vector<std::string>& names, const oskelinstaller::SInstallOptions& options) = 0;

  virtual bool CanRemovePackageWithoutDeps(const std::string& name) = 0;
  // The details read from a package file.
  virtual SLinuxQdPackageTargetStatus GetPackageDetailsByFilename(const std::string& path) = 0;
  // The details of every package a package file holds, in the file's order, for a package manager
  // whose files may hold several and which installs them all; each is named as the package it is
  // installed as. By default a file holds one package, the one GetPackageDetailsByFilename reads.
  virtual std::vector<SLinuxQdPackageTargetStatus> GetAllPackageDetailsByFilename(const std::string& path) {
    return {GetPackageDetailsByFilename(path)};
  }
  // The installed package of exactly that name: empty when it is not installed.
  virtual std::vector<SLinuxQdPackageTargetStatus> GetInstalledPackageDetails(const std::string& name) = 0;
  // Every installed instance of the package `name`, for a package manager that installs a package as
  // one of several numbered instances and updates whichever one it finds. By default a package has
  // one instance, its installed package.
  virtual std::vector<SLinuxQdPackageTargetStatus> GetInstalledInstancesDetails(const std::string& name) {
    return GetInstalledPackageDetails(name);
  }
  virtual ELinuxQdPackageDeployerType GetDeployerType() = 0;
  virtual std::string GetPackageNamePatternForFilename() = 0;
  virtual SLinuxPackageName GetPackageNameFromFile(const std::string& path) = 0;
  virtual SLinuxSystemSupport IsSystemSupported() = 0;
  virtual void ImportPublicKey(bool trusted, const std::string& key) = 0;
  virtual std::vector<oskelinstaller::SRepositoryInfo> GetRepositories() = 0;
};
