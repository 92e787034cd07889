/*
 * Holds the checks around package installs and removals. It validates package names and package
 * file paths. Through an ILinuxQdPackageDeployer it compares the packages in files with installed
 * instances, to refuse downgrades, to skip or refuse already installed packages and to detect
 * oskelnosnap conflicts. It also runs a packaging tool and turns its exit code and DEPLOY_* output
 * lines into an SDeployerOperationStatus. The deployer is only queried here. The filter and
 * conflict methods rethrow lookup failures with a trace entry that names CDeploymentUtils.
 */
#include "installer/deployment_utils.h"

#include <boost/filesystem.hpp>

#include <exception>

#include "api/installer_exceptions.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "installer/async_proc_runner.h"
#include "installer/installer_lib_section.h"
#include "installer/package_names.h"
#include "installer/tool_output_tail.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "text/format_text.h"
#include "text/split_join.h"
#include "text/string_helpers.h"
#include "text/value_conversions.h"
#include "text/version.h"

namespace oskelinstaller {

namespace {

// Prefix of the trace entry that the filter and conflict methods add when they rethrow.
const char kClassName[] = "CDeploymentUtils";

// What the packaging tools would read as a pattern (they match names with fnmatch, where '\'
// escapes), or as a word break, in a package name.
const char kPatternOrBlankCharacters[] = "*?[]\\ \t\n\v\f\r";
// What the packaging tools read as every package.
const char kEveryPackageWord[] = "all";

// pkgadd and pkgrm end with 10 or 20 when they succeeded and the system needs a reboot.
bool IsRebootNeededExitCode(int code) { return code == 10 || code == 20; }

// Logs the conflict as a warning before throwing, so it is logged even where a caller catches the
// exception.
void ThrowConflict(const std::string& newPackage, const std::string& installedPackage) {
  const std::string text = util::format_text(
      "Installing package [%1] has conflict with installed package [%2]", newPackage, installedPackage);
  installer_lib_section().warning(text);
  throw COskelnosnapInstalledExc(text);
}

}  // namespace

void CDeploymentUtils::EnsureValidPackageName(const std::string& name) {
  // A leading '-' would be read by the tools as an option. The "all" check is case-sensitive:
  // "all", "a*" and "x y" are refused, while "All" and "foo-1" pass.
  if (name.empty() || name[0] == '-' || name.find_first_of(kPatternOrBlankCharacters) != std::string::npos ||
      name == kEveryPackageWord)
    throw exc::runtime_exc_t(util::format_text("Invalid package name [%1].", name));
}

void CDeploymentUtils::EnsureValidPackageNames(const std::vector<std::string>& names) {
  for (const std::string& name : names) EnsureValidPackageName(name);
}

bool CDeploymentUtils::EnsurePackageFileExists(const std::string& path, bool noThrow) {
  // status follows symbolic links, so a link to a regular package file passes and a dangling link
  // counts as not existing.
  const boost::filesystem::file_status status = boost::filesystem::status(path);
  std::string failure;
  if (!boost::filesystem::exists(status)) {
    failure = util::format_text("Path [%1] does not exist.", path);
  } else if (!boost::filesystem::is_regular_file(status)) {
    failure = util::format_text("Path [%1] is not a regular file.", path);
  } else {
    return true;
  }
  // The failure is logged as an error in both modes; noThrow only chooses between returning false
  // and throwing.
  installer_lib_section().error(failure);
  if (noThrow) return false;
  throw exc::runtime_exc_t(failure);
}

void CDeploymentUtils::EnsureNotDowngrade(const std::vector<std::string>& paths,
                                          ILinuxQdPackageDeployer& deployer) {
  logging::trace_t trace(installer_lib_section(), "Ensure not downgrade.");
  // The packages of the earlier files: each is installed before the later ones, so a later package
  // must not be older than the same package of an earlier file either.
  std::vector<SLinuxQdPackageTargetStatus> earlier;
  for (const std::string& path : paths) {
    // A file of several packages installs them all.
    for (const SLinuxQdPackageTargetStatus& newPackage : deployer.GetAllPackageDetailsByFilename(path)) {
      // The package manager may update any one of the instances it finds.
      std::vector<SLinuxQdPackageTargetStatus> installed =
          deployer.GetInstalledInstancesDetails(newPackage.Name);
      // The same name in an earlier file counts as installed, since that file is installed first.
      // Example: file A holds foo 2.0 and file B holds foo 1.0, with no foo installed; for B the
      // list is [foo 2.0], and 2.0 > 1.0, so it throws.
      for (const SLinuxQdPackageTargetStatus& entry : earlier) {
        if (entry.Name == newPackage.Name) installed.push_back(entry);
      }
      // Pushed only after the comparison list is built, so a package is never compared with
      // itself.
      earlier.push_back(newPackage);
      if (installed.empty()) continue;
      const SVersion newVersion = SVersion::Parse(newPackage.VersionStr);
      for (const SLinuxQdPackageTargetStatus& entry : installed) {
        // Only the version strings are compared, and releases appear only in the message. An equal
        // version passes, so the same version may be installed again.
        if (SVersion::Parse(entry.VersionStr) > newVersion) {
          throw exc::runtime_exc_t(util::format_text(
              "The installed package [%1] version [%2] release [%3] is greater than the new package version "
              "[%4] release [%5]. Downgrade is not possible.",
              entry.Name, entry.VersionStr, entry.Release, newPackage.VersionStr, newPackage.Release));
        }
      }
    }
  }
  // Reached only when no package of any file is older than an installed instance or an instance
  // from an earlier file.
  trace.succeeded();
}

SDeployerOperationStatus CDeploymentUtils::ExecuteForStatus(const std::string& program,
                                                            const std::vector<std::string>& args) {
  // Same defaults as the runner's vector constructor: the default log section and no other
  // descriptors inherited.
  posix::SChildProcessParams params(args, logging::default_section());
  params.SetCloseOtherDescriptors(true);
  return ExecuteProcessForStatus(program, params);
}

SDeployerOperationStatus CDeploymentUtils::ExecuteProcessForStatus(const std::string& program,
                                                                   const posix::SChildProcessParams& params) {
  SDeployerOperationStatus status;
  std::string stdoutText;
  std::string stderrText;
  bool rebootNeeded = false;
  try {
    // The output is logged line by line. The texts are filled even when this throws for the exit
    // code, since the runner delivers them before throwing.
    async_proc_runner::RunAndWaitWithParams(program, params, &stdoutText, &stderrText, true);
  } catch (const exc::runtime_exc_t& e) {
    // Only the runner's exit-status failure carries a code among the runner's runtime exceptions.
    if (IsRebootNeededExitCode(e.get_code())) {
      rebootNeeded = true;
    } else {
      status.exception = std::current_exception();
    }
  } catch (const std::exception&) {
    // Other failures, for example a tool that could not be started, become the status exception;
    // the texts are then left empty.
    status.exception = std::current_exception();
  }
  // Parsed in every case, so a failed run still reports the tool's DEPLOY_ERROR lines.
  ParseDeployerOutput(status, &stdoutText, &stderrText);
  // Added after the parsed lines, so the reboot warning is always the last message.
  if (rebootNeeded) status.messages.emplace_back(EDeployerLogMessageType::Warning, "reboot required");
  return status;
}

void CDeploymentUtils::ParseDeployerOutput(SDeployerOperationStatus& status, const std::string* stdoutText,
                                           const std::string* stderrText) {
  // Standard output is scanned before standard error, so its messages come first; a null text is
  // skipped.
  for (const std::string* text : {stdoutText, stderrText}) {
    if (text == nullptr) continue;
    std::vector<std::string> pieces;
    util::split(*text, '\n', pieces, true);
    for (const std::string& piece : pieces) {
      // Each line is trimmed again, and a line whose first word has no DEPLOY_ prefix is dropped
      // as plain tool output.
      const std::string line = util::trim(piece, " \t\n");
      if (line.empty()) continue;
      SDeployerLogMessage message = ParseDeployerLogMessage(line);
      if (message.type == EDeployerLogMessageType::Unknown) continue;
      // Each message text is cut with ToolOutputTail, the same cut the runner uses for its failure
      // messages.
      message.text = ToolOutputTail(message.text);
      status.messages.push_back(std::move(message));
    }
  }
}

void CDeploymentUtils::FilterInstalledPackageNames(const std::vector<std::string>& names,
                                                   ILinuxQdPackageDeployer& deployer,
                                                   std::vector<std::string>& installed,
                                                   std::vector<std::string>& notInstalled) {
  try {
    // All names are validated before the first lookup, so one bad name fails the whole call with
    // nothing appended. Results are appended to the given vectors, which are not cleared.
    EnsureValidPackageNames(names);
    for (const std::string& name : names) {
      if (deployer.GetInstalledPackageDetails(name).empty()) {
        notInstalled.push_back(name);
      } else {
        installed.push_back(name);
      }
    }
  } catch (const std::exception& e) {
    // Validation failures and lookup failures alike are rethrown with a "CDeploymentUtils: Failed
    // to filter installed package names." trace entry.
    exc::rethrow_with_trace_fmt1("%1: Failed to filter installed package names.", kClassName, e);
  }
}

std::vector<std::string> CDeploymentUtils::FilterPackagesToRemove(const std::vector<std::string>& names,
                                                                  ILinuxQdPackageDeployer& deployer) {
  std::vector<std::string> result;
  std::vector<std::string> notInstalled;
  // The installed names go straight into the result; those not installed are only logged.
  FilterInstalledPackageNames(names, deployer, result, notInstalled);
  logging::log_section_t& section = installer_lib_section();
  if (!notInstalled.empty()) {
    section.info(util::format_text("The following packages are not installed [%1].",
                                   util::format_list(notInstalled, false)));
  }
  section.info(util::format_text("Packages to remove [%1].", util::format_list(result, false)));
  return result;
}

void CDeploymentUtils::FilterInstalledPackagePaths(const std::vector<std::string>& paths,
                                                   ILinuxQdPackageDeployer& deployer,
                                                   std::vector<std::string>& installed,
                                                   std::vector<std::string>& notInstalled) {
  try {
    for (const std::string& path : paths) {
      // The check uses only the package name read from the file, not its version: a file holding
      // foo 2.0 counts as installed when any foo is. A lookup that fails part way leaves the paths
      // already sorted in the output vectors.
      const SLinuxPackageName name = deployer.GetPackageNameFromFile(path);
      if (deployer.GetInstalledPackageDetails(name.PackageName).empty()) {
        notInstalled.push_back(path);
      } else {
        installed.push_back(path);
      }
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to filter installed package paths.", kClassName, e);
  }
}

std::vector<std::string> CDeploymentUtils::FilterAlreadyInstalled(const std::vector<std::string>& paths,
                                                                  ILinuxQdPackageDeployer& deployer) {
  std::vector<std::string> installed;
  std::vector<std::string> result;
  // Here the not-installed paths are the result, and the installed ones are only logged.
  FilterInstalledPackagePaths(paths, deployer, installed, result);
  logging::log_section_t& section = installer_lib_section();
  if (!installed.empty()) {
    section.info(util::format_text("The instances of the following packages are already installed [%1].",
                                   util::format_list(installed, false)));
  }
  section.info(util::format_text("Packages to install [%1].", util::format_list(result, false)));
  return result;
}

void CDeploymentUtils::EnsureNotInstalled(const std::vector<std::string>& paths,
                                          ILinuxQdPackageDeployer& deployer) {
  std::vector<std::string> installed;
  std::vector<std::string> notInstalled;
  FilterInstalledPackagePaths(paths, deployer, installed, notInstalled);
  if (!installed.empty()) {
    throw exc::runtime_exc_t(
        util::format_text("Instances of the following packages [%1] are already installed.",
                          util::format_list(installed, false)));
  }
}

bool CDeploymentUtils::IsPackageInstalled(const std::string& name, ILinuxQdPackageDeployer& deployer) {
  // Validated first, so a pattern such as "foo*" never reaches the package query.
  EnsureValidPackageName(name);
  return !deployer.GetInstalledPackageDetails(name).empty();
}

bool CDeploymentUtils::IsPackageFileInstalled(const std::string& path, ILinuxQdPackageDeployer& deployer) {
  // The name is read from the file, and IsPackageInstalled validates it.
  return IsPackageInstalled(deployer.GetPackageNameFromFile(path).PackageName, deployer);
}

void CDeploymentUtils::CheckConflictsWithOskelnosnap(const std::vector<std::string>& paths,
                                                     ILinuxQdPackageDeployer& deployer) {
  if (paths.empty()) return;
  try {
    logging::trace_t trace(installer_lib_section(), "Check conflicts with oskelnosnap.");
    std::vector<std::string> newNames;
    std::vector<std::string> declaredConflicts;
    // Collects every package name of every file, and the conflicts declared by any oskelnosnap
    // package among them.
    for (const std::string& path : paths) {
      for (const SLinuxQdPackageTargetStatus& details : deployer.GetAllPackageDetailsByFilename(path)) {
        newNames.push_back(details.Name);
        if (details.Name == kOskelNosnapPackageName) {
          declaredConflicts.insert(declaredConflicts.end(), details.Conflicts.begin(),
                                   details.Conflicts.end());
        }
      }
    }
    // First direction: a new oskelnosnap is refused while any package it declares as conflicting
    // is installed.
    for (const std::string& conflict : declaredConflicts) {
      if (!deployer.GetInstalledPackageDetails(conflict).empty())
        ThrowConflict(kOskelNosnapPackageName, conflict);
    }
    const std::vector<SLinuxQdPackageTargetStatus> installed =
        deployer.GetInstalledPackageDetails(kOskelNosnapPackageName);
    // Second direction: an installed oskelnosnap refuses any new package that its first instance
    // lists as conflicting; later instances are not consulted.
    if (!installed.empty()) {
      const std::vector<std::string>& conflicts = installed.front().Conflicts;
      for (const std::string& newName : newNames) {
        for (const std::string& conflict : conflicts) {
          if (conflict == newName) ThrowConflict(newName, kOskelNosnapPackageName);
        }
      }
    }
    trace.succeeded();
  } catch (const COskelnosnapInstalledExc&) {
    throw;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to verify oskelnosnap conflicts.", kClassName, e);
  }
}

void CDeploymentUtils::LogRepositories(const std::vector<SRepositoryInfo>& repositories,
                                       const std::string& title) {
  logging::trace_t trace(installer_lib_section(), title);
  for (const SRepositoryInfo& repository : repositories) installer_lib_section().info(repository.ToString());
  trace.finish();
}

}  // namespace oskelinstaller
