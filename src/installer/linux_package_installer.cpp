/*
 * Passes each package operation to a deployer chosen for the host's distribution, and adds one
 * parsed query on top. The default constructor detects the distribution and asks the factory for a
 * deployer keyed by its OS type; the second constructor takes both ready-made. Forwarded calls
 * return or throw exactly what the deployer does. GetInstalledKmodPatchNumber asks the deployment
 * utilities for the installed kernel-module patch package and turns the leading part of its
 * release into a number.
 */
#include "installer/linux_package_installer.h"

#include <exception>
#include <stdexcept>

#include "exc/rethrow.h"
#include "installer/deployment_utils.h"
#include "installer/installer_lib_section.h"
#include "installer/package_manager_factory.h"
#include "logging/trace.h"
#include "posixsysteminfolib/distribution_detector.h"
#include "text/format_text.h"
#include "text/number_parsing.h"
#include "text/split_join.h"

namespace oskelinstaller {

// m_distributionInfo is initialised before m_deployer because it is declared first; the deployer's
// initialiser reads its osType, so reordering the members would make it read an empty pointer.
CLinuxPackageInstaller::CLinuxPackageInstaller()
    : m_distributionInfo(posixsysteminfolib::system::CDistributionDetector::GetDistributionInfo()),
      m_deployer(CPackageManagerFactory::CreateDeployer(static_cast<int32_t>(m_distributionInfo->osType))) {}

CLinuxPackageInstaller::CLinuxPackageInstaller(
    const std::shared_ptr<posixsysteminfolib::system::SDistributionInfo>& distributionInfo,
    const boost::shared_ptr<ILinuxQdPackageDeployer>& deployer)
    : m_distributionInfo(distributionInfo), m_deployer(deployer) {}

CLinuxPackageInstaller::~CLinuxPackageInstaller() = default;

void CLinuxPackageInstaller::InstallPackages(const std::vector<std::string>& paths,
                                             const SInstallOptions& options) {
  m_deployer->InstallPackages(paths, options);
}

void CLinuxPackageInstaller::RemovePackages(const std::vector<std::string>& names, bool flag) {
  // The deployer's second flag is always false here, so callers of this class cannot set it.
  m_deployer->RemovePackages(names, flag, false);
}

void CLinuxPackageInstaller::UpdatePackages(const std::vector<std::string>& paths,
                                            const SInstallOptions& options) {
  m_deployer->UpdatePackages(paths, options);
}

void CLinuxPackageInstaller::InstallOrUpdatePackagesByName(const std::vector<std::string>& names,
                                                           const SInstallOptions& options) {
  m_deployer->InstallOrUpdatePackagesByName(names, options);
}

SDeployerOperationStatus CLinuxPackageInstaller::InstallOrUpdatePackagesEx(
    const std::vector<std::string>& paths, const SInstallOptions& options) {
  return m_deployer->InstallOrUpdatePackagesEx(paths, options);
}

SDeployerOperationStatus CLinuxPackageInstaller::RemovePackagesEx(const std::vector<std::string>& names,
                                                                  bool flag) {
  // Same fixed false second flag as RemovePackages, for the status-returning form.
  return m_deployer->RemovePackagesEx(names, flag, false);
}

SDeployerOperationStatus CLinuxPackageInstaller::InstallOrUpdatePackagesByNameEx(
    const std::vector<std::string>& names, const SInstallOptions& options) {
  return m_deployer->InstallOrUpdatePackagesByNameEx(names, options);
}

bool CLinuxPackageInstaller::CanRemovePackageWithoutDeps(const std::string& name) {
  return m_deployer->CanRemovePackageWithoutDeps(name);
}

std::vector<SLinuxQdPackageTargetStatus> CLinuxPackageInstaller::GetInstalledPackageDetails(
    const std::string& name) {
  return m_deployer->GetInstalledPackageDetails(name);
}

SLinuxQdPackageTargetStatus CLinuxPackageInstaller::GetPackageDetailsByFilename(const std::string& path) {
  return m_deployer->GetPackageDetailsByFilename(path);
}

std::string CLinuxPackageInstaller::GetPackageNamePatternForFilename() {
  return m_deployer->GetPackageNamePatternForFilename();
}

SLinuxPackageName CLinuxPackageInstaller::GetPackageNameFromFile(const std::string& path) {
  return m_deployer->GetPackageNameFromFile(path);
}

SLinuxSystemSupport CLinuxPackageInstaller::IsSystemSupported() { return m_deployer->IsSystemSupported(); }

ELinuxQdPackageDeployerType CLinuxPackageInstaller::GetDeployerType() {
  return m_deployer->GetDeployerType();
}

void CLinuxPackageInstaller::ImportPublicKey(bool trusted, const std::string& key) {
  m_deployer->ImportPublicKey(trusted, key);
}

std::shared_ptr<posixsysteminfolib::system::SDistributionInfo> CLinuxPackageInstaller::GetDistributionInfo()
    const {
  return m_distributionInfo;
}

std::uint64_t CLinuxPackageInstaller::GetInstalledKmodPatchNumber() {
  try {
    // trace.succeeded() is called on each normal return path below, including the "nothing
    // installed" one.
    logging::trace_t trace(installer_lib_section(), "Retrieving installed oskel kmod patch number.");
    const std::optional<SLinuxQdPackageTargetStatus> patch =
        CDeploymentUtils::GetInstalledOskelKmodPatch(*m_deployer);
    // No installed patch package gives 0, which a caller cannot tell apart from a release whose
    // first field is "0".
    if (!patch) {
      trace.succeeded();
      return 0;
    }
    std::vector<std::string> fields;
    // The release is split on '.': for example "3.el8" gives the fields "3" and "el8", and the
    // first one is the patch number.
    util::split(patch->Release, '.', fields, true);
    // With no fields there is nothing to parse, and the error message quotes the release text.
    if (fields.empty()) {
      throw std::runtime_error(util::format_text("Failed to parse release version [%1]", patch->Release));
    }
    // Only the first field is converted; a non-numeric first field makes the conversion throw, and
    // the catch below handles it.
    const std::uint64_t number = util::string_to_uint64(fields[0]);
    trace.succeeded();
    return number;
  } catch (const std::exception& e) {
    // Every exception, including the runtime_error above, is rethrown with this message added as
    // context.
    exc::rethrow_with_trace("Failed to get oskel kmod patch number", e);
  }
}

}  // namespace oskelinstaller
