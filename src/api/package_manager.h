/*
 * Declares the package manager that the installer entry point hands out. It keeps no fields, so
 * all instances behave alike and no call depends on an earlier one.
 */
#pragma once

#include <string>
#include <vector>

#include "api/oskel_installer_api.h"

// The installer API's package operations, each a run of the installer program.
class CPackageManager : public oskel_agent_api_lib::IPackageManager {
 public:
  ~CPackageManager() override;

  std::vector<oskel_agent_api_lib::SPackageInfo> CheckPackageName(const std::string& name) override;
  void InstallPackages(const std::vector<std::string>& packageFiles) override;
  void UpdatePackages(const std::vector<std::string>& packageFiles) override;
  void RemovePackages(const std::vector<std::string>& packageNames) override;
  void InstallOrUpdatePackagesByNames(const std::vector<std::string>& packageNames) override;
  std::string GetPackageNameFromFile(const std::string& packageFile) override;
};
