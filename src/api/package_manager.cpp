/*
 * Implements the package operations by running the installer program with one command-line option
 * per operation, followed by the file or package names. The modifying operations discard the
 * program's output and rethrow failures with a trace naming the operation. CheckPackageName
 * decodes the reply into a list and turns failures into a logged warning instead of an exception.
 * GetPackageNameFromFile decodes the single name that the program prints.
 */
#include "api/package_manager.h"

#include <exception>

#include "api/installer_replies.h"
#include "api/installer_section.h"
#include "api/run_program.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"

namespace {

// The option followed by every item of the list.
std::vector<std::string> ArgumentsWith(const std::string& option, const std::vector<std::string>& items) {
  // For ("--remove-packages", {"a", "b"}) this yields {"--remove-packages", "a", "b"}; an empty
  // list yields the option alone, which is still passed on.
  std::vector<std::string> args{option};
  args.insert(args.end(), items.begin(), items.end());
  return args;
}

}  // namespace

CPackageManager::~CPackageManager() = default;

std::vector<oskel_agent_api_lib::SPackageInfo> CPackageManager::CheckPackageName(const std::string& name) {
  // Declared outside the try, so the list can still be returned after a failure has been logged.
  std::vector<oskel_agent_api_lib::SPackageInfo> packages;
  try {
    const std::string reply = oskel_agent_api_lib::RunSelf({"--check-package-name", name});
    oskel_agent_api_lib::replies::ReadPackageInfos(name, reply, packages);
  } catch (const std::exception& e) {
    // The exception's own message fills %2; nothing is rethrown, so the caller sees only the
    // returned list.
    oskelinstaller::installer_section().warning(
        exc::format_keeping_errno("Failed to find installed package %1, error message: %2", name, e.what()));
  }
  return packages;
}

void CPackageManager::InstallPackages(const std::vector<std::string>& packageFiles) {
  try {
    // The printed output is ignored; only the run's success, as RunSelf reports it, matters.
    oskel_agent_api_lib::RunSelf(ArgumentsWith("--install-packages", packageFiles));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to install packages", e);
  }
}

void CPackageManager::UpdatePackages(const std::vector<std::string>& packageFiles) {
  try {
    oskel_agent_api_lib::RunSelf(ArgumentsWith("--update-packages", packageFiles));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to update packages", e);
  }
}

void CPackageManager::RemovePackages(const std::vector<std::string>& packageNames) {
  try {
    oskel_agent_api_lib::RunSelf(ArgumentsWith("--remove-packages", packageNames));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to remove packages", e);
  }
}

void CPackageManager::InstallOrUpdatePackagesByNames(const std::vector<std::string>& packageNames) {
  try {
    oskel_agent_api_lib::RunSelf(ArgumentsWith("--install-or-update-packages-by-names", packageNames));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to install or update packages by names", e);
  }
}

std::string CPackageManager::GetPackageNameFromFile(const std::string& packageFile) {
  try {
    // The file path is passed as a single argument after the option, and ReadPackageName extracts
    // the name from the reply.
    return oskel_agent_api_lib::replies::ReadPackageName(
        oskel_agent_api_lib::RunSelf({"--package-name-from-file", packageFile}));
  } catch (const std::exception& e) {
    // The path is bracketed in the trace, so blanks at its ends stay visible.
    exc::rethrow_with_trace_fmt1("Failed to get package name from file [%1]", packageFile, e);
  }
}
