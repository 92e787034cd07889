#pragma once

#include <functional>
#include <string>
#include <vector>

#include "installer/linux_qd_package_deployer.h"
#include "installer/termination_cleanup.h"

namespace oskelinstaller {

// What a `pkginfo -l` listing says of one package.
struct SPkgInfoListing {
  SLinuxQdPackageTargetStatus status;
  // The listing has an INSTDATE entry: the package is installed.
  bool installed = false;
};

// The deployer of Solaris SVR4 packages: `pkginfo`, `pkgparam`, `pkgadd` and `pkgrm`, each run
// through `/usr/bin/env -i` with an empty environment. Package files are installed, and installed
// packages removed, one at a time in the given order up to the first failure. Names go to the tools
// exactly as given, never as patterns.
//
// Each deployer owns an admin file of its own, `.oskel-installation-settings-XXXXXX.cfg` in the
// system's /tmp, created exclusively with mode 0600 so that no one can plant or change it, and
// removed with the deployer, or by the termination handlers when a signal ends the program meanwhile;
// concurrent installers never share one.
class CSunSvr4PackageDeployer : public ILinuxQdPackageDeployer {
 public:
  // Finds the tools with `which` and writes the admin file.
  CSunSvr4PackageDeployer();
  // Tools and admin folder given: for a stand-in root of one's own.
  CSunSvr4PackageDeployer(const std::string& pkgrmPath, const std::string& pkginfoPath,
                          const std::string& pkgaddPath, const std::string& pkgparamPath,
                          const std::string& adminFolder);
  ~CSunSvr4PackageDeployer() override;
  CSunSvr4PackageDeployer(const CSunSvr4PackageDeployer&) = delete;
  CSunSvr4PackageDeployer& operator=(const CSunSvr4PackageDeployer&) = delete;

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
  // Every package instance of a datastream, as `pkginfo -l -d` lists them, each named by the PKG of
  // its pkginfo file (`pkgparam`): pkgadd installs a package under that name, which the instance
  // name of the datastream's header need not be.
  std::vector<SLinuxQdPackageTargetStatus> GetAllPackageDetailsByFilename(const std::string& path) override;
  std::vector<SLinuxQdPackageTargetStatus> GetInstalledPackageDetails(const std::string& name) override;
  // The installed instances `<name>` and `<name>.<number>`, as `pkginfo -l <name>.*` lists them.
  std::vector<SLinuxQdPackageTargetStatus> GetInstalledInstancesDetails(const std::string& name) override;
  ELinuxQdPackageDeployerType GetDeployerType() override;
  std::string GetPackageNamePatternForFilename() override;
  SLinuxPackageName GetPackageNameFromFile(const std::string& path) override;
  SLinuxSystemSupport IsSystemSupported() override;
  void ImportPublicKey(bool trusted, const std::string& key) override;
  std::vector<SRepositoryInfo> GetRepositories() override;

  // The path of this deployer's admin file.
  const std::string& GetAdminFilePath() const { return m_adminFile; }

  // The listing parsers. An entry is a line of optional blanks or tabs, the entry name, ':' and the
  // value; the first such line wins, and the value is trimmed of blanks, tabs, carriage returns and
  // line feeds. A line ending right after the ':' fails as an empty entry.
  static std::string GetPkgInfoEntry(const std::string& key, const std::string& listing);
  static SLinuxPackageName ParsePackageName(const std::string& listing);
  static SPkgInfoListing ParsePackageStatus(const std::string& listing);
  // A listing of several packages: each part from one PKGINST entry up to the next (text before the
  // first joins the first part) read with ParsePackageStatus, in order, so each package must list
  // its own entries.
  static std::vector<SPkgInfoListing> ParsePackageStatuses(const std::string& listing);
  // The installed instances of the package `name` in a listing of several: the parts (as above)
  // whose PKGINST is `name` or `name.<digits>` and that have an INSTDATE entry. Other parts are not
  // read beyond their PKGINST.
  static std::vector<SLinuxQdPackageTargetStatus> ParseInstalledInstances(const std::string& name,
                                                                          const std::string& listing);
  // The value `pkgparam` prints for the parameter `param`: its one line. No line or an empty one
  // fails as an empty parameter, more than one line as an unclear one.
  static std::string ParsePackageParameter(const std::string& param, const std::string& output);
  // The text `pkginfo` prints for a package that is not installed.
  static bool IsPackageNotFoundOutput(const std::string& text);

 private:
  void EnableNonInteractiveMode(const std::string& adminFolder);
  // The `pkginfo -l -d` listing of a package file that exists.
  std::string ListPackageFile(const std::string& path);
  // The PKG of the package instance `inst` of the package file, checked as a package name.
  std::string GetPackageOfFileInstance(const std::string& path, const std::string& inst);
  // `pkginfo -l <argument>` for the package `name`, checked as a name first, its listing read by
  // `parse`; a package the tool does not know gives none.
  std::vector<SLinuxQdPackageTargetStatus> QueryInstalled(
      const std::string& name, const std::string& argument, const std::string& traceText,
      const std::function<std::vector<SLinuxQdPackageTargetStatus>(const std::string&)>& parse);
  // Runs a query; an answer longer than kToolOutputTailBytes on either stream fails.
  void RunTool(const std::string& tool, const std::vector<std::string>& args, std::string* stdoutText,
               std::string* stderrText);
  SDeployerOperationStatus RunToolForStatus(const std::string& tool, const std::vector<std::string>& args);
  void InstallOrUpdateBody(const std::vector<std::string>& paths, SDeployerOperationStatus& status);
  void RemoveBody(const std::vector<std::string>& names, SDeployerOperationStatus& status);

  std::string m_launcher;
  std::string m_pkgrm;
  std::string m_pkginfo;
  std::string m_pkgadd;
  std::string m_pkgparam;
  std::string m_adminFile;
  CTerminationCleanupFile m_adminFileCleanup;
};

}  // namespace oskelinstaller
