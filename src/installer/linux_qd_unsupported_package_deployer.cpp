/*
 * Implements the deployer interface for a host that no supported package manager covers.
 * IsSystemSupported reports false, and every other operation ends in ThrowNotSupported. Each plain
 * operation calls its Ex form, which throws, so a plain operation never returns normally, and no
 * status is ever produced.
 */
#include "installer/linux_qd_unsupported_package_deployer.h"

#include "exc/runtime_exc.h"

namespace oskelinstaller {

// Has external linkage so that other code can compare a caught message against it.
const std::string kOperatingSystemIsNotSupported = "Operating system is not supported.";

namespace {

// Because it is [[noreturn]], the non-void methods below can end with this call and need no return
// statement.
[[noreturn]] void ThrowNotSupported() { throw exc::runtime_exc_t(kOperatingSystemIsNotSupported); }

}  // namespace

void CLinuxQdUnsupportedPackageDeployer::InstallPackages(const std::vector<std::string>& paths,
                                                         const SInstallOptions& options) {
  // The Ex call always throws, so discarding its status loses nothing; update takes the same path
  // as install.
  InstallOrUpdatePackagesEx(paths, options);
}

void CLinuxQdUnsupportedPackageDeployer::UpdatePackages(const std::vector<std::string>& paths,
                                                        const SInstallOptions& options) {
  InstallOrUpdatePackagesEx(paths, options);
}

void CLinuxQdUnsupportedPackageDeployer::RemovePackages(const std::vector<std::string>& names, bool first,
                                                        bool second) {
  // Both flags are forwarded unchanged, but the Ex form ignores them.
  RemovePackagesEx(names, first, second);
}

void CLinuxQdUnsupportedPackageDeployer::InstallOrUpdatePackagesByName(const std::vector<std::string>& names,
                                                                       const SInstallOptions& options) {
  InstallOrUpdatePackagesByNameEx(names, options);
}

SDeployerOperationStatus CLinuxQdUnsupportedPackageDeployer::InstallOrUpdatePackagesEx(
    const std::vector<std::string>&, const SInstallOptions&) {
  ThrowNotSupported();
}

SDeployerOperationStatus CLinuxQdUnsupportedPackageDeployer::RemovePackagesEx(const std::vector<std::string>&,
                                                                              bool, bool) {
  ThrowNotSupported();
}

SDeployerOperationStatus CLinuxQdUnsupportedPackageDeployer::InstallOrUpdatePackagesByNameEx(
    const std::vector<std::string>&, const SInstallOptions&) {
  ThrowNotSupported();
}

bool CLinuxQdUnsupportedPackageDeployer::CanRemovePackageWithoutDeps(const std::string&) {
  ThrowNotSupported();
}

SLinuxQdPackageTargetStatus CLinuxQdUnsupportedPackageDeployer::GetPackageDetailsByFilename(
    const std::string&) {
  ThrowNotSupported();
}

std::vector<SLinuxQdPackageTargetStatus> CLinuxQdUnsupportedPackageDeployer::GetInstalledPackageDetails(
    const std::string&) {
  ThrowNotSupported();
}

// Even the type query throws, so this deployer reports no type value at all.
ELinuxQdPackageDeployerType CLinuxQdUnsupportedPackageDeployer::GetDeployerType() { ThrowNotSupported(); }

std::string CLinuxQdUnsupportedPackageDeployer::GetPackageNamePatternForFilename() { ThrowNotSupported(); }

SLinuxPackageName CLinuxQdUnsupportedPackageDeployer::GetPackageNameFromFile(const std::string&) {
  ThrowNotSupported();
}

SLinuxSystemSupport CLinuxQdUnsupportedPackageDeployer::IsSystemSupported() {
  // This is the only operation that returns normally, so a caller can ask about support before
  // calling anything else.
  return SLinuxSystemSupport(false);
}

void CLinuxQdUnsupportedPackageDeployer::ImportPublicKey(bool, const std::string&) { ThrowNotSupported(); }

std::vector<SRepositoryInfo> CLinuxQdUnsupportedPackageDeployer::GetRepositories() { ThrowNotSupported(); }

}  // namespace oskelinstaller
