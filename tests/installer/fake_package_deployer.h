/*
 * Stands in for a package deployer in tests, kept wholly in memory. AddFile and AddInstalled fill
 * two maps that the lookup methods read, FailLookups makes installed-package lookups throw, and
 * RemovePackages erases names so later lookups no longer find them. The interface methods that
 * take packages or names append a text of the call to a list that Calls and CallsOf hand back; the
 * fixed-answer methods at the end record nothing. Install, update and the Ex variants change no
 * state, the Ex variants returning an empty status.
 */
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "installer/linux_qd_package_deployer.h"
#include "text/value_conversions.h"

// An in-memory deployer: package files are a map from path to details, installed packages are found
// by exact name, and every call is recorded with its arguments and flags, for example
// "GetInstalledPackageDetails(oskel)" or "RemovePackages([a, b], true, false)".
class CFakePackageDeployer : public ILinuxQdPackageDeployer {
 public:
  // A file holding the package.
  void AddFile(const std::string& path, const std::string& name, const std::string& version,
               const std::string& release = "", const std::vector<std::string>& conflicts = {}) {
    // A later call for the same path replaces the earlier details; the second field of the details
    // is left empty.
    m_files[path] = SLinuxQdPackageTargetStatus(name, "", version, release, conflicts);
  }
  // An installed package; a second call with the same name adds a second entry.
  void AddInstalled(const std::string& name, const std::string& version, const std::string& release = "",
                    const std::vector<std::string>& conflicts = {}) {
    // All entries under one name come back together from GetInstalledPackageDetails.
    m_installed[name].push_back(SLinuxQdPackageTargetStatus(name, "", version, release, conflicts));
  }
  // Every later lookup of installed packages throws this text.
  void FailLookups(const std::string& text) { m_lookupFailure = text; }

  // The reference points at the live list, so it grows with each later recorded call.
  const std::vector<std::string>& Calls() const { return m_calls; }
  // The recorded calls that begin with `operation`.
  std::vector<std::string> CallsOf(const std::string& operation) const {
    std::vector<std::string> calls;
    for (const std::string& call : m_calls) {
      // A prefix test, so "RemovePackages" also matches "RemovePackagesEx([a], true, false)".
      if (call.compare(0, operation.size(), operation) == 0) calls.push_back(call);
    }
    return calls;
  }

  void InstallPackages(const std::vector<std::string>& paths,
                       const oskelinstaller::SInstallOptions&) override {
    Record("InstallPackages([" + util::format_list(paths, false) + "])");
  }
  void UpdatePackages(const std::vector<std::string>& paths,
                      const oskelinstaller::SInstallOptions&) override {
    Record("UpdatePackages([" + util::format_list(paths, false) + "])");
  }
  // Records the flags as true or false text, then erases each name from the installed map; names
  // not installed are ignored.
  void RemovePackages(const std::vector<std::string>& names, bool first, bool second) override {
    Record("RemovePackages([" + util::format_list(names, false) + "], " + Flag(first) + ", " + Flag(second) +
           ")");
    for (const std::string& name : names) m_installed.erase(name);
  }
  void InstallOrUpdatePackagesByName(const std::vector<std::string>& names,
                                     const oskelinstaller::SInstallOptions&) override {
    Record("InstallOrUpdatePackagesByName([" + util::format_list(names, false) + "])");
  }
  oskelinstaller::SDeployerOperationStatus InstallOrUpdatePackagesEx(
      const std::vector<std::string>& paths, const oskelinstaller::SInstallOptions&) override {
    Record("InstallOrUpdatePackagesEx([" + util::format_list(paths, false) + "])");
    return oskelinstaller::SDeployerOperationStatus();
  }
  // Only records the call; unlike RemovePackages it leaves the installed map as it is.
  oskelinstaller::SDeployerOperationStatus RemovePackagesEx(const std::vector<std::string>& names, bool first,
                                                            bool second) override {
    Record("RemovePackagesEx([" + util::format_list(names, false) + "], " + Flag(first) + ", " +
           Flag(second) + ")");
    return oskelinstaller::SDeployerOperationStatus();
  }
  oskelinstaller::SDeployerOperationStatus InstallOrUpdatePackagesByNameEx(
      const std::vector<std::string>& names, const oskelinstaller::SInstallOptions&) override {
    Record("InstallOrUpdatePackagesByNameEx([" + util::format_list(names, false) + "])");
    return oskelinstaller::SDeployerOperationStatus();
  }
  // Always answers true.
  bool CanRemovePackageWithoutDeps(const std::string& name) override {
    Record("CanRemovePackageWithoutDeps(" + name + ")");
    return true;
  }
  // An unknown path throws "No package file [path].", the text the tests expect from lookups of
  // missing files.
  SLinuxQdPackageTargetStatus GetPackageDetailsByFilename(const std::string& path) override {
    Record("GetPackageDetailsByFilename(" + path + ")");
    const auto file = m_files.find(path);
    if (file == m_files.end()) throw exc::runtime_exc_t("No package file [" + path + "].");
    return file->second;
  }
  std::vector<SLinuxQdPackageTargetStatus> GetInstalledPackageDetails(const std::string& name) override {
    Record("GetInstalledPackageDetails(" + name + ")");
    // The call is recorded before the failure is thrown, so failed lookups still show in Calls.
    if (!m_lookupFailure.empty()) throw exc::runtime_exc_t(m_lookupFailure);
    const auto installed = m_installed.find(name);
    // An unknown name gives an empty list rather than an error.
    return installed == m_installed.end() ? std::vector<SLinuxQdPackageTargetStatus>() : installed->second;
  }
  // These fixed answers are not recorded.
  ELinuxQdPackageDeployerType GetDeployerType() override { return ELinuxQdPackageDeployerType::Impersonal; }
  std::string GetPackageNamePatternForFilename() override { return ""; }
  SLinuxPackageName GetPackageNameFromFile(const std::string& path) override {
    Record("GetPackageNameFromFile(" + path + ")");
    const auto file = m_files.find(path);
    if (file == m_files.end()) throw exc::runtime_exc_t("No package file [" + path + "].");
    // Only the stored Name of the file's details is used.
    return SLinuxPackageName(file->second.Name);
  }
  SLinuxSystemSupport IsSystemSupported() override { return SLinuxSystemSupport(true); }
  void ImportPublicKey(bool, const std::string&) override {}
  std::vector<oskelinstaller::SRepositoryInfo> GetRepositories() override { return {}; }

 private:
  static std::string Flag(bool value) { return value ? "true" : "false"; }
  void Record(const std::string& call) { m_calls.push_back(call); }

  std::map<std::string, SLinuxQdPackageTargetStatus> m_files;
  std::map<std::string, std::vector<SLinuxQdPackageTargetStatus>> m_installed;
  std::string m_lookupFailure;
  std::vector<std::string> m_calls;
};
