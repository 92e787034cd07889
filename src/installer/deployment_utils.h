#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/linux_qd_package_target_status.h"
#include "installer/deployer_operation_status.h"
#include "installer/linux_qd_package_deployer.h"
#include "posix/child_process_params.h"

namespace oskelinstaller {

// Checks and steps that deployers take around their package-manager commands, for any deployer:
// everything goes through the ILinuxQdPackageDeployer interface. Stateless. Lists given for output
// are appended to, never cleared. Lines go to the "installer_lib" section.
class CDeploymentUtils {
 public:
  // A package name goes to the package manager exactly as given, so it must name one package and not
  // read as an option, while the SVR4 tools read shell-style patterns and the word "all" in place of
  // names. Throws "Invalid package name [<name>]." for an empty name, one beginning with '-', one
  // holding '*', '?', '[', ']', '\' or white space, and "all".
  static void EnsureValidPackageName(const std::string& name);
  // Every name of the list, before any is used.
  static void EnsureValidPackageNames(const std::vector<std::string>& names);

  // True for a regular file (links followed). A missing path or dangling link: "Path [<p>] does not
  // exist."; anything else: "Path [<p>] is not a regular file."; the text is logged as an error line,
  // then thrown, or false returned with `noThrow`. A failing status query throws in either case.
  static bool EnsurePackageFileExists(const std::string& path, bool noThrow);
  // Refuses the whole list when any installed instance of a package in a file, or the same package
  // in an earlier file, has a greater version than that package's; every package of a file counts,
  // and releases are not compared. A package that is neither installed nor in an earlier file is not
  // parsed.
  static void EnsureNotDowngrade(const std::vector<std::string>& paths, ILinuxQdPackageDeployer& deployer);

  // Runs the program to its end with output logging on; never throws. A failure becomes the status's
  // exception, except the exit statuses 10 and 20 (done, reboot needed), which give the WARNING
  // message "reboot required" after the messages of the output. The children close the descriptors
  // of this process and log their command line on the default section.
  static SDeployerOperationStatus ExecuteForStatus(const std::string& program,
                                                   const std::vector<std::string>& args);
  static SDeployerOperationStatus ExecuteProcessForStatus(const std::string& program,
                                                          const posix::SChildProcessParams& params);
  // Appends the typed "DEPLOY_" lines of standard output, then of standard error (null: absent), each
  // message's text cut to its end (ToolOutputTail).
  static void ParseDeployerOutput(SDeployerOperationStatus& status, const std::string* stdoutText,
                                  const std::string* stderrText);

  static void FilterInstalledPackageNames(const std::vector<std::string>& names,
                                          ILinuxQdPackageDeployer& deployer,
                                          std::vector<std::string>& installed,
                                          std::vector<std::string>& notInstalled);
  // The installed names in their given order; logs those that are not installed and those to remove.
  static std::vector<std::string> FilterPackagesToRemove(const std::vector<std::string>& names,
                                                         ILinuxQdPackageDeployer& deployer);
  static void FilterInstalledPackagePaths(const std::vector<std::string>& paths,
                                          ILinuxQdPackageDeployer& deployer,
                                          std::vector<std::string>& installed,
                                          std::vector<std::string>& notInstalled);
  // The paths whose package is not installed.
  static std::vector<std::string> FilterAlreadyInstalled(const std::vector<std::string>& paths,
                                                         ILinuxQdPackageDeployer& deployer);
  static void EnsureNotInstalled(const std::vector<std::string>& paths, ILinuxQdPackageDeployer& deployer);
  static bool IsPackageInstalled(const std::string& name, ILinuxQdPackageDeployer& deployer);
  static bool IsPackageFileInstalled(const std::string& path, ILinuxQdPackageDeployer& deployer);
  // Throws COskelnosnapInstalledExc when a new "oskel-nosnap" declares an installed package as a
  // conflict, or an installed "oskel-nosnap" declares a new package as one.
  static void CheckConflictsWithOskelnosnap(const std::vector<std::string>& paths,
                                            ILinuxQdPackageDeployer& deployer);
  static void LogRepositories(const std::vector<SRepositoryInfo>& repositories, const std::string& title);

  // The kernel-module package rules.

  // The kerncap module group, then the oskelsnap one: eleven names.
  static std::vector<std::string> GetModulePackageNames();
  // Whether some file holds the package "dodezorod" or "kerncap".
  static bool CheckOskelModule(const std::vector<std::string>& paths, ILinuxQdPackageDeployer& deployer);
  static void FilterModulesPaths(const std::vector<std::string>& paths, ILinuxQdPackageDeployer& deployer,
                                 std::vector<std::string>& modules, std::vector<std::string>& others);
  static void FilterKmodPatchesPaths(const std::vector<std::string>& paths, ILinuxQdPackageDeployer& deployer,
                                     std::vector<std::string>& patches, std::vector<std::string>& others);
  // The first installed module package in GetModulePackageNames order; every field empty for none.
  static SLinuxQdPackageTargetStatus GetInstalledModulePackageName(ILinuxQdPackageDeployer& deployer);
  // The one installed patch package, if any; more than one fails.
  static std::optional<SLinuxQdPackageTargetStatus> GetInstalledOskelKmodPatch(
      ILinuxQdPackageDeployer& deployer);
  // The number before the first '.' of a release text.
  static uint64_t ParseReleaseVersion(const std::string& release);
  // The patch package files that no installed entry of the same name makes superfluous.
  static std::vector<std::string> FilterKmodPatchesToInstall(const std::vector<std::string>& paths,
                                                             ILinuxQdPackageDeployer& deployer);
  // Removes the installed package `name` for the file `path`, unless an installed version of the
  // file's package is as new as the file's.
  static void RemovePackagesDuringUpdate(const std::string& path, const std::string& name,
                                         ILinuxQdPackageDeployer& deployer);
  // Removes the installed patch package, then the module package.
  static void RemoveKernelModuleIgnoringDeps(const std::string& name, ILinuxQdPackageDeployer& deployer);
  // Checks the module of the files against the installed one and the agent package, and removes the
  // installed module when the module family changes.
  static void PrepareKernelModuleForUpdate(const std::vector<std::string>& paths,
                                           ILinuxQdPackageDeployer& deployer);
};

}  // namespace oskelinstaller
