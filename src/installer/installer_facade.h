#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "api/linux_qd_driver_version.h"
#include "api/linux_qd_system_info.h"
#include "apigen/api_records.h"
#include "installer/linux_package_installer.h"
#include "text/version.h"

namespace oskelinstaller {

// The one object through which the commands reach the installer's logic. A command makes one on its
// stack for its call. The package installer (and with it the deployer and its admin file) is made on
// the first operation that needs it and lives as long as the facade; a failed creation leaves none, so
// the next operation tries again. Service, system-information and configurator operations never make
// it. Lines go to "installer_lib".
class CInstallerFacade {
 public:
  CInstallerFacade();
  ~CInstallerFacade();
  CInstallerFacade(const CInstallerFacade&) = delete;
  CInstallerFacade& operator=(const CInstallerFacade&) = delete;

  // Makes the package installer on the first call; a failure carries "Unable to create linux
  // installer.".
  boost::shared_ptr<CLinuxPackageInstaller> GetLinuxInstaller();

  // Package operations: forwarded to the package installer with default install options; the
  // deployer's failures pass unchanged. The plain operations that take package names refuse a name
  // that is not one exact package name (CDeploymentUtils::EnsureValidPackageName) before anything is
  // made or run; the Ex forms leave that to the deployer, which reports it in the status.
  void InstallPackages(const std::vector<std::string>& paths);
  void UpdatePackages(const std::vector<std::string>& paths);
  void InstallOrUpdatePackagesByName(const std::vector<std::string>& names);
  SDeployerOperationStatus InstallOrUpdatePackagesEx(const std::vector<std::string>& paths);
  SDeployerOperationStatus InstallOrUpdatePackagesByNameEx(const std::vector<std::string>& names);
  void RemovePackages(const std::vector<std::string>& names, bool flag);
  SDeployerOperationStatus RemovePackagesEx(const std::vector<std::string>& names, bool flag);
  bool CanRemovePackageWithoutDeps(const std::string& name);
  std::vector<SLinuxQdPackageTargetStatus> GetInstalledPackageDetails(const std::string& name);
  SLinuxQdPackageTargetStatus GetPackageDetailsByFilename(const std::string& path);
  std::string GetPackageNamePatternForFilename();
  SLinuxPackageName GetPackageNameFromFile(const std::string& path);
  bool IsSystemSupported();
  std::uint64_t GetInstalledKmodPatchNumber();

  // CollectSystemInfo and CollectSystemInfoPnm.
  SLinuxQdSystemInfo GetSystemInfo();
  oskel_agent_api_lib::SSystemInfo GetSystemInfoPnm();

  // "svcadm enable oskelsvc" and "svcadm disable oskelsvc"; a failure carries "Failed to start oskel
  // service." (or stop).
  void StartService();
  void StopService();

  // The installed agent's version: from its configurator ("-v"), else from the installed package
  // "OskelAgent"; 0.0.0.0 whenever neither tells. Never fails for a missing or broken configurator,
  // package or tool.
  SVersion GetAgentVersion();

  // Kernel-module queries of the snapshot driver; no command calls them.
  // The version a loader program prints for "--modinfo" (exit code 1 only warns).
  SVersion CheckKernelVersion(const std::string& loaderPath);
  // "modinfo -F version <name>".
  SVersion GetModuleVersion(const std::string& name);
  // From the first module or loader that answers; 0.0.0.0 when none does.
  SVersion GetDriverModuleVersion();
  SLinuxQdDriverVersion GetDriverVersion();

 private:
  std::mutex m_mutex;
  boost::shared_ptr<CLinuxPackageInstaller> m_installer;
};

// A copy of the first status; throws "Failed to get the first element. Package vector is empty." for
// none.
SLinuxQdPackageTargetStatus GetFirstPackageStatus(const std::vector<SLinuxQdPackageTargetStatus>& statuses);

// 2.0.0.0.
SVersion GetConstantVersion();

}  // namespace oskelinstaller
