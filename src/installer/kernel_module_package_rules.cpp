// The kernel-module package rules of CDeploymentUtils: the snapshot module ships as the oskelsnap or
// the kerncap package family, each with a patch package.
#include <algorithm>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "installer/deployment_utils.h"
#include "installer/installer_lib_section.h"
#include "installer/package_names.h"
#include "logging/trace.h"
#include "text/format_text.h"
#include "text/number_parsing.h"
#include "text/number_text.h"
#include "text/split_join.h"
#include "text/value_conversions.h"
#include "text/version.h"

namespace oskelinstaller {

namespace {

// Fills the "%1" of every rethrown message below, so each failure names the class it came from.
const char kClassName[] = "CDeploymentUtils";

// An exact, case-sensitive match against each entry in turn; an empty list never matches.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Sorts the paths by whether their package's name is one of `names`.
void FilterPathsByName(const std::vector<std::string>& paths, ILinuxQdPackageDeployer& deployer,
                       const std::vector<std::string>& names, std::vector<std::string>& matching,
                       std::vector<std::string>& others) {
  // Each path's package name is read from the file by the deployer. Paths are appended to the
  // outputs in their given order, and the outputs are never cleared. A failing read ends the loop
  // with the paths sorted so far already in place.
  for (const std::string& path : paths) {
    if (Contains(names, deployer.GetPackageNameFromFile(path).PackageName)) {
      matching.push_back(path);
    } else {
      others.push_back(path);
    }
  }
}

}  // namespace

// Built once and kept in a static: the kerncap names come first, then the oskelsnap names. A copy
// is returned on each call. The order decides which family GetInstalledModulePackageName looks at
// first.
std::vector<std::string> CDeploymentUtils::GetModulePackageNames() {
  static std::vector<std::string> names;
  if (names.empty()) {
    names = kKerncapModulePackageNames;
    names.insert(names.end(), kOskelsnapModulePackageNames.begin(), kOskelsnapModulePackageNames.end());
  }
  return names;
}

// True as soon as one path's package is kDodezorodPackageName or kKerncapPackageName; false for no
// paths. The deployer reads the name from each file until a match is found.
bool CDeploymentUtils::CheckOskelModule(const std::vector<std::string>& paths,
                                        ILinuxQdPackageDeployer& deployer) {
  try {
    for (const std::string& path : paths) {
      const std::string name = deployer.GetPackageNameFromFile(path).PackageName;
      if (name == kDodezorodPackageName || name == kKerncapPackageName) return true;
    }
    return false;
  } catch (const std::exception& e) {
    // Any failure, including a failing read of a package file, leaves as a new error that carries
    // the original one.
    exc::rethrow_with_trace_fmt1("%1: Failed to check oskel module", kClassName, e);
  }
}

void CDeploymentUtils::FilterModulesPaths(const std::vector<std::string>& paths,
                                          ILinuxQdPackageDeployer& deployer,
                                          std::vector<std::string>& modules,
                                          std::vector<std::string>& others) {
  try {
    // Splits the paths into module packages of either family and everything else.
    FilterPathsByName(paths, deployer, GetModulePackageNames(), modules, others);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to filter modules paths.", kClassName, e);
  }
}

void CDeploymentUtils::FilterKmodPatchesPaths(const std::vector<std::string>& paths,
                                              ILinuxQdPackageDeployer& deployer,
                                              std::vector<std::string>& patches,
                                              std::vector<std::string>& others) {
  try {
    // Splits the paths into patch packages and everything else, by the same name match.
    FilterPathsByName(paths, deployer, kKmodPatchPackageNames, patches, others);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to filter kmod patches paths.", kClassName, e);
  }
}

// Returns the first installed entry of the first module name that has one, in the order of
// GetModulePackageNames. If none is installed, it returns a default status whose Name is empty.
// PrepareKernelModuleForUpdate tests that empty name to mean no module is installed.
SLinuxQdPackageTargetStatus CDeploymentUtils::GetInstalledModulePackageName(
    ILinuxQdPackageDeployer& deployer) {
  try {
    for (const std::string& name : GetModulePackageNames()) {
      const std::vector<SLinuxQdPackageTargetStatus> installed = deployer.GetInstalledPackageDetails(name);
      if (!installed.empty()) return installed.front();
    }
    return SLinuxQdPackageTargetStatus();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get installed module package name", kClassName, e);
  }
}

// Gathers the installed entries of every patch name into one list. If the list holds none, the
// result is empty. If it holds one, that entry is returned.
std::optional<SLinuxQdPackageTargetStatus> CDeploymentUtils::GetInstalledOskelKmodPatch(
    ILinuxQdPackageDeployer& deployer) {
  try {
    logging::trace_t trace(installer_lib_section(), "Get installed oskel kmod patch.");
    std::vector<SLinuxQdPackageTargetStatus> patches;
    for (const std::string& name : kKmodPatchPackageNames) {
      const std::vector<SLinuxQdPackageTargetStatus> installed = deployer.GetInstalledPackageDetails(name);
      patches.insert(patches.end(), installed.begin(), installed.end());
    }
    // At most one patch may be installed. With two or more, each one is logged as an error before
    // the throw, so the log shows the whole set.
    if (patches.size() > 1) {
      logging::log_section_t& section = installer_lib_section();
      section.error(
          util::format_text("Found [%1] installed oskel kmod patches", util::to_string(patches.size())));
      for (const SLinuxQdPackageTargetStatus& patch : patches)
        section.error(SLinuxQdPackageTargetStatus::ToString(patch));
      throw exc::runtime_exc_t("More than one oskel kmod patch installed.");
    }
    std::optional<SLinuxQdPackageTargetStatus> result;
    if (!patches.empty()) result = patches.front();
    trace.succeeded();
    return result;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get installed oskel kmod patch", kClassName, e);
  }
}

// Takes the piece of the release before the first dot as a number. For example, "12.el9" splits
// into "12" and "el9" and gives 12. An empty release throws. Whatever string_to_uint64 refuses is
// rethrown together with the release text.
uint64_t CDeploymentUtils::ParseReleaseVersion(const std::string& release) {
  try {
    std::vector<std::string> pieces;
    if (!release.empty()) util::split(release, '.', pieces, true);
    if (pieces.empty())
      throw exc::runtime_exc_t(util::format_text("Invalid release version format: [%1]", release));
    return util::string_to_uint64(pieces.front());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to parse release version: [%2]", kClassName, release, e);
  }
}

// Keeps only the patch paths that would move the installed patch forward. A path whose package is
// not a patch is dropped, and so is one whose package is installed at a greater version, or at the
// same version with a release that is not greater. For example, with 1.2.0 release 5 installed, a
// new 1.2.0 release 5 is skipped and release 6 is kept. A patch that is not installed at all is
// kept. There is no try block, so errors pass unwrapped.
std::vector<std::string> CDeploymentUtils::FilterKmodPatchesToInstall(const std::vector<std::string>& paths,
                                                                      ILinuxQdPackageDeployer& deployer) {
  logging::log_section_t& section = installer_lib_section();
  logging::trace_t trace(section, "Filter kmod patches to install.");
  std::vector<std::string> result;
  for (const std::string& path : paths) {
    const SLinuxQdPackageTargetStatus newPackage = deployer.GetPackageDetailsByFilename(path);
    if (!Contains(kKmodPatchPackageNames, newPackage.Name)) {
      section.info(util::format_text("Skip package [%1], it is not kmod patch package", path));
      continue;
    }
    const SVersion newVersion = SVersion::Parse(newPackage.VersionStr);
    bool skipped = false;
    for (const SLinuxQdPackageTargetStatus& entry : deployer.GetInstalledPackageDetails(newPackage.Name)) {
      const SVersion installedVersion = SVersion::Parse(entry.VersionStr);
      // Both releases are parsed only when an installed entry exists. A malformed release fails
      // here only in that case.
      const uint64_t newRelease = ParseReleaseVersion(newPackage.Release);
      const uint64_t installedRelease = ParseReleaseVersion(entry.Release);
      if (installedVersion > newVersion ||
          (installedVersion == newVersion && newRelease <= installedRelease)) {
        section.info(util::format_text(
            "Skip kmod patch [%1] [%2] to install. The newer package is already installed [%3]", path,
            SLinuxQdPackageTargetStatus::ToString(newPackage), SLinuxQdPackageTargetStatus::ToString(entry)));
        skipped = true;
        break;
      }
    }
    if (!skipped) result.push_back(path);
  }
  section.info(util::format_text("Kmod patches to install [%1].", util::format_list(result, false)));
  trace.succeeded();
  return result;
}

// Removes the package `name` only when the package in `path` is already installed, all its
// installed versions are below the new one, and `name` itself is installed. In every other case it
// logs why and returns without removing anything. `name` need not be the package inside `path`.
void CDeploymentUtils::RemovePackagesDuringUpdate(const std::string& path, const std::string& name,
                                                  ILinuxQdPackageDeployer& deployer) {
  try {
    logging::log_section_t& section = installer_lib_section();
    logging::trace_t trace(section, util::format_text("Remove package [%1] during update [%2].", name, path));
    const std::string doNotRemove = util::format_text("Do not remove package [%1]", name);
    const SLinuxQdPackageTargetStatus newPackage = deployer.GetPackageDetailsByFilename(path);
    const SVersion newVersion = SVersion::Parse(newPackage.VersionStr);
    const std::vector<SLinuxQdPackageTargetStatus> installed =
        deployer.GetInstalledPackageDetails(newPackage.Name);
    if (installed.empty()) {
      section.info(util::format_text("Package [%1] is not installed.", newPackage.Name));
      trace.succeeded(doNotRemove);
      return;
    }
    // Only versions are compared here, and releases are ignored. For example, with 1.0 and 1.5
    // installed and 2.0 new, greatest ends at 1.5.
    SVersion greatest;
    for (const SLinuxQdPackageTargetStatus& entry : installed) {
      const SVersion version = SVersion::Parse(entry.VersionStr);
      if (version > greatest) greatest = version;
    }
    // An equal version also blocks removal: installed 2.0 against new 2.0 keeps the package.
    if (greatest >= newVersion) {
      section.info(
          util::format_text("The installed package [%1] has a version [%2] greater than or equal to the "
                            "version [%3] of the new package.",
                            installed.front().Name, greatest.ToString(), newVersion.ToString()));
      trace.succeeded(doNotRemove);
      return;
    }
    if (!IsPackageInstalled(name, deployer)) {
      section.info(util::format_text("Package to remove [%1] is not installed.", name));
      trace.succeeded(doNotRemove);
      return;
    }
    // Uses the same arguments as the patch removal in RemoveKernelModuleIgnoringDeps, unlike the
    // module removal there, whose last argument is true.
    deployer.RemovePackages({name}, true, false);
    trace.succeeded();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to remove package during update", kClassName, e);
  }
}

// An empty name removes nothing and still succeeds. Otherwise the installed patch, if there is
// one, goes first, followed by the module, whose removal passes true as its last argument. When
// more than one patch is installed, GetInstalledOskelKmodPatch throws and nothing is removed.
void CDeploymentUtils::RemoveKernelModuleIgnoringDeps(const std::string& name,
                                                      ILinuxQdPackageDeployer& deployer) {
  try {
    logging::trace_t trace(installer_lib_section(), "Remove kernel module (with ignore dependencies).");
    if (!name.empty()) {
      const std::optional<SLinuxQdPackageTargetStatus> patch = GetInstalledOskelKmodPatch(deployer);
      if (patch) deployer.RemovePackages({patch->Name}, true, false);
      deployer.RemovePackages({name}, true, true);
    }
    trace.succeeded();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to remove kernel module (with ignore dependencies)", kClassName,
                                 e);
  }
}

// Checks the update before any package is installed. At most one module package may be among the
// paths, and having none ends the work. If no module is installed, the work also ends. The
// installed module's version may not exceed the new one. The agent package must match the new
// module's version. When the module changes family, the old module and its patch are removed.
void CDeploymentUtils::PrepareKernelModuleForUpdate(const std::vector<std::string>& paths,
                                                    ILinuxQdPackageDeployer& deployer) {
  try {
    logging::log_section_t& section = installer_lib_section();
    logging::trace_t trace(section, "Prepare kernel module for update.");
    std::vector<std::string> modulePaths;
    std::vector<std::string> otherPaths;
    FilterModulesPaths(paths, deployer, modulePaths, otherPaths);
    if (modulePaths.empty()) {
      section.info("No kernel module package to install.");
      trace.succeeded();
      return;
    }
    // Two module paths are refused even when they belong to different families.
    if (modulePaths.size() > 1) {
      throw exc::runtime_exc_t(util::format_text("More than one kernel module to install [%1].",
                                                 util::format_list(modulePaths, false)));
    }

    const SLinuxQdPackageTargetStatus newModule = deployer.GetPackageDetailsByFilename(modulePaths.front());
    section.info(util::format_text("Found kernel module [%1] version [%2] release [%3] to install.",
                                   newModule.Name, newModule.VersionStr, newModule.Release));
    const SLinuxQdPackageTargetStatus installedModule = GetInstalledModulePackageName(deployer);
    if (installedModule.Name.empty()) {
      section.info("Kernel module is not installed.");
      trace.succeeded();
      return;
    }
    section.info(util::format_text("Found installed kernel module [%1] version [%2] release [%3].",
                                   installedModule.Name, installedModule.VersionStr,
                                   installedModule.Release));
    const SVersion newModuleVersion = SVersion::Parse(newModule.VersionStr);
    // Only versions are compared, so a same-version update with a lower release is not refused
    // here.
    if (SVersion::Parse(installedModule.VersionStr) > newModuleVersion) {
      throw exc::runtime_exc_t(
          util::format_text("The installed kernel module [%1] version [%2] release [%3] is greater than the "
                            "new module [%4] version [%5] "
                            "release [%6]. Downgrade is not possible.",
                            installedModule.Name, installedModule.VersionStr, installedModule.Release,
                            newModule.Name, newModule.VersionStr, newModule.Release));
    }

    // Only the first agent package among the other paths counts; later ones are not read.
    std::optional<SLinuxQdPackageTargetStatus> newAgent;
    for (const std::string& path : otherPaths) {
      const SLinuxQdPackageTargetStatus details = deployer.GetPackageDetailsByFilename(path);
      if (details.Name == kOskelPackageName) {
        newAgent = details;
        break;
      }
    }
    if (newAgent) {
      section.info(util::format_text("Found package [%1] version [%2] release [%3] to install.",
                                     newAgent->Name, newAgent->VersionStr, newAgent->Release));
    } else {
      section.info(util::format_text("No package [%1] to install.", kOskelPackageName));
    }
    std::optional<SLinuxQdPackageTargetStatus> installedAgent;
    const std::vector<SLinuxQdPackageTargetStatus> installed =
        deployer.GetInstalledPackageDetails(kOskelPackageName);
    if (installed.empty()) {
      section.info(util::format_text("Package [%1] is not installed.", kOskelPackageName));
    } else {
      installedAgent = installed.front();
      section.info(util::format_text("Found installed package [%1] version [%2] release [%3].",
                                     installedAgent->Name, installedAgent->VersionStr,
                                     installedAgent->Release));
    }

    // The shared tail uses %4 to %6 for the new module in both messages below.
    const std::string differs = "is different from the new module [%4] version [%5] release [%6].";
    if (newAgent) {
      // The agent must equal the new module's version exactly. A new agent in the paths is checked
      // against it, and the installed agent is then not looked at. For example, agent 13.0.2 with
      // module 13.0.3 throws, even though 13.0.2 is the lower of the two.
      if (!(SVersion::Parse(newAgent->VersionStr) == newModuleVersion)) {
        throw exc::runtime_exc_t(util::format_text(
            "The new package [%1] version [%2] release [%3] " + differs, newAgent->Name, newAgent->VersionStr,
            newAgent->Release, newModule.Name, newModule.VersionStr, newModule.Release));
      }
    } else if (installedAgent && !(SVersion::Parse(installedAgent->VersionStr) == newModuleVersion)) {
      throw exc::runtime_exc_t(
          util::format_text("The installed package [%1] version [%2] release [%3] " + differs,
                            installedAgent->Name, installedAgent->VersionStr, installedAgent->Release,
                            newModule.Name, newModule.VersionStr, newModule.Release));
    }

    // Comparing names tells whether the family changes, for example from a kerncap package to an
    // oskelsnap one. Only a change removes the old module, ignoring its dependents.
    if (newModule.Name == installedModule.Name) {
      section.info("Kernel module type is not changing.");
    } else {
      section.info(util::format_text("Kernel module is changing from [%1] to [%2].", installedModule.Name,
                                     newModule.Name));
      RemoveKernelModuleIgnoringDeps(installedModule.Name, deployer);
    }
    trace.succeeded();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to prepare kernel module for update", kClassName, e);
  }
}

}  // namespace oskelinstaller
