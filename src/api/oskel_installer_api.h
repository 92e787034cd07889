#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apigen/api_records.h"
#include "text/version.h"

// The installer API: a program drives the installer through these interfaces. The implementation
// (COskelInstaller and the objects it hands out) runs the installer program itself with command-line
// arguments and decodes what it prints; a failed run raises the exception the installer reported.
namespace oskel_agent_api_lib {

// Numbered as the service manager's status.
enum class EServiceStatus : std::int32_t {
  Starting = 0,
  Running = 1,
  Stopping = 2,
  Stopped = 3,
  Exited = 4,
};

class IPackageManager {
 public:
  // The installed packages of that name; empty when none is installed or the query fails (logged).
  virtual std::vector<SPackageInfo> CheckPackageName(const std::string& name) = 0;
  virtual void InstallPackages(const std::vector<std::string>& packageFiles) = 0;
  virtual void UpdatePackages(const std::vector<std::string>& packageFiles) = 0;
  virtual void RemovePackages(const std::vector<std::string>& packageNames) = 0;
  virtual void InstallOrUpdatePackagesByNames(const std::vector<std::string>& packageNames) = 0;
  virtual std::string GetPackageNameFromFile(const std::string& packageFile) = 0;
  virtual ~IPackageManager() = default;
};

class IAgentDeployer {
 public:
  virtual SVersion GetAgentVersion() = 0;
  virtual SDriverVersion GetDriverVersion() const = 0;
  virtual bool IsProductSupportSystem(const std::string& packagesIndexFile) = 0;
  virtual SInstallInfo GetInstallInfo(const std::string& packagesIndexFile) = 0;
  virtual bool IsProductInstalled() const = 0;
  virtual void Uninstall() = 0;
  virtual ~IAgentDeployer() = default;
};

class IService {
 public:
  virtual std::string GetName() = 0;
  virtual EServiceStatus GetStatus() = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual ~IService() = default;
};

class IOskelInstaller {
 public:
  virtual SSystemInfo GetSystemInfo() = 0;
  virtual bool IsSystemSupported() = 0;
  virtual SVersion GetToolVersion() = 0;
  virtual std::shared_ptr<IPackageManager> GetPackageManager() = 0;
  // Fails when the service manager cannot report the service's status.
  virtual std::shared_ptr<IService> GetService(const std::string& name) = 0;
  virtual std::shared_ptr<IService> GetOskelService() = 0;
  virtual std::shared_ptr<IAgentDeployer> GetAgentDeployer() = 0;
  virtual ~IOskelInstaller() = default;
};

}  // namespace oskel_agent_api_lib
