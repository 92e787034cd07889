/*
 * Implements CInstallerFacade, the front that the command callbacks use. Package operations go to
 * one CLinuxPackageInstaller, created on first use and guarded by a mutex. RemovePackages,
 * InstallOrUpdatePackagesByName, CanRemovePackageWithoutDeps and GetInstalledPackageDetails check
 * names with CDeploymentUtils first. Service start and stop go through the service manager with
 * trace logging. The agent and driver version lookups try several sources in turn, logging each
 * failure, and end with an empty SVersion instead of throwing.
 */
#include "installer/installer_facade.h"

#include <boost/make_shared.hpp>

#include <exception>

#include "conffile/conf_file.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/fs_objects.h"
#include "installer/async_proc_runner.h"
#include "installer/deployment_utils.h"
#include "installer/installer_lib_section.h"
#include "installer/oskel_product.h"
#include "installer/system_info_collection.h"
#include "installer/tool_output_tail.h"
#include "installer/tool_version_output.h"
#include "logging/trace.h"
#include "servicemgrlib/service_manager.h"
#include "text/format_message.h"
#include "text/system_root.h"

namespace oskelinstaller {
namespace {

// The agent's service as the service manager knows it (the help texts call it GetServiceName()).
const char kServiceName[] = "oskelsvc";
// Passed as the only argument to the configurator named in the configuration file.
const char kConfiguratorVersionArgument[] = "-v";
// Asked in turn for the agent's version when the configurator cannot tell it.
const char* const kAgentPackageNames[] = {"OskelAgent"};

const char kModinfo[] = "modinfo";
// GetDriverModuleVersion asks modinfo for this module first, then the kerncap one, then a loader,
// and the last-resort module only when no loader exists.
const char kPreferredModule[] = "oskelkerncap";
const char kKerncapModule[] = "kerncap";
const char kLastResortModule[] = "dodezorod";
const char kKerncapLoader[] = "/usr/sbin/kerncap-loader";
const char kDodezorodLoader[] = "/usr/sbin/dodezorod-loader";
// The single argument given to whichever loader is run.
const char kLoaderArgument[] = "--modinfo";

const SVersion kConstantVersion(2, 0, 0, 0);

// "<program> {<arg>}, {<arg>}", as a failed command is named in its message.
std::string command_text(const std::string& program, const std::vector<std::string>& args) {
  // command_text("/usr/sbin/kerncap-loader", {"--modinfo"}) gives "/usr/sbin/kerncap-loader
  // {--modinfo}"; with no args the result is the program and a trailing space.
  std::string text = program + " ";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    text += "{" + args[i] + "}";
  }
  return text;
}

}  // namespace

CInstallerFacade::CInstallerFacade() = default;

CInstallerFacade::~CInstallerFacade() = default;

boost::shared_ptr<CLinuxPackageInstaller> CInstallerFacade::GetLinuxInstaller() {
  // The lock covers only creation and the pointer copy; installer calls run outside it on the
  // returned shared pointer.
  std::lock_guard<std::mutex> lock(m_mutex);
  // Commands that never touch packages, such as the service and system-info commands, never build
  // the installer. A failed construction leaves the pointer empty, so the next call tries again.
  if (!m_installer) {
    try {
      m_installer = boost::make_shared<CLinuxPackageInstaller>();
    } catch (const std::exception& e) {
      exc::rethrow_with_trace("Unable to create linux installer.", e);
    }
  }
  return m_installer;
}

void CInstallerFacade::InstallPackages(const std::vector<std::string>& paths) {
  GetLinuxInstaller()->InstallPackages(paths, SInstallOptions());
}

void CInstallerFacade::UpdatePackages(const std::vector<std::string>& paths) {
  GetLinuxInstaller()->UpdatePackages(paths, SInstallOptions());
}

void CInstallerFacade::InstallOrUpdatePackagesByName(const std::vector<std::string>& names) {
  // The check runs before GetLinuxInstaller, so a bad name throws before the installer is created.
  CDeploymentUtils::EnsureValidPackageNames(names);
  GetLinuxInstaller()->InstallOrUpdatePackagesByName(names, SInstallOptions());
}

SDeployerOperationStatus CInstallerFacade::InstallOrUpdatePackagesEx(const std::vector<std::string>& paths) {
  return GetLinuxInstaller()->InstallOrUpdatePackagesEx(paths, SInstallOptions());
}

SDeployerOperationStatus CInstallerFacade::InstallOrUpdatePackagesByNameEx(
    const std::vector<std::string>& names) {
  return GetLinuxInstaller()->InstallOrUpdatePackagesByNameEx(names, SInstallOptions());
}

void CInstallerFacade::RemovePackages(const std::vector<std::string>& names, bool flag) {
  CDeploymentUtils::EnsureValidPackageNames(names);
  GetLinuxInstaller()->RemovePackages(names, flag);
}

SDeployerOperationStatus CInstallerFacade::RemovePackagesEx(const std::vector<std::string>& names,
                                                            bool flag) {
  return GetLinuxInstaller()->RemovePackagesEx(names, flag);
}

bool CInstallerFacade::CanRemovePackageWithoutDeps(const std::string& name) {
  CDeploymentUtils::EnsureValidPackageName(name);
  return GetLinuxInstaller()->CanRemovePackageWithoutDeps(name);
}

std::vector<SLinuxQdPackageTargetStatus> CInstallerFacade::GetInstalledPackageDetails(
    const std::string& name) {
  CDeploymentUtils::EnsureValidPackageName(name);
  return GetLinuxInstaller()->GetInstalledPackageDetails(name);
}

SLinuxQdPackageTargetStatus CInstallerFacade::GetPackageDetailsByFilename(const std::string& path) {
  return GetLinuxInstaller()->GetPackageDetailsByFilename(path);
}

std::string CInstallerFacade::GetPackageNamePatternForFilename() {
  return GetLinuxInstaller()->GetPackageNamePatternForFilename();
}

SLinuxPackageName CInstallerFacade::GetPackageNameFromFile(const std::string& path) {
  return GetLinuxInstaller()->GetPackageNameFromFile(path);
}

bool CInstallerFacade::IsSystemSupported() {
  // Only the support flag of the result is passed on.
  return GetLinuxInstaller()->IsSystemSupported().isSystemSupported;
}

std::uint64_t CInstallerFacade::GetInstalledKmodPatchNumber() {
  return GetLinuxInstaller()->GetInstalledKmodPatchNumber();
}

// Served by the collection code; the package installer is not created.
SLinuxQdSystemInfo CInstallerFacade::GetSystemInfo() { return CollectSystemInfo(); }

oskel_agent_api_lib::SSystemInfo CInstallerFacade::GetSystemInfoPnm() { return CollectSystemInfoPnm(); }

void CInstallerFacade::StartService() {
  logging::trace_t trace(installer_lib_section(), "Starting oskel service.");
  try {
    // A new service manager is made for each call.
    servicemgrlib::CreateServiceManager()->Start(kServiceName);
    trace.finish();
  } catch (const std::exception& e) {
    trace.failed();
    exc::rethrow_with_trace("Failed to start oskel service.", e);
  }
}

void CInstallerFacade::StopService() {
  logging::trace_t trace(installer_lib_section(), "Stopping oskel service.");
  try {
    servicemgrlib::CreateServiceManager()->Stop(kServiceName);
    trace.finish();
  } catch (const std::exception& e) {
    trace.failed();
    exc::rethrow_with_trace("Failed to stop oskel service.", e);
  }
}

SVersion CInstallerFacade::GetAgentVersion() {
  logging::log_section_t& section = installer_lib_section();
  SVersion version;
  logging::trace_t trace(section, "Retrieving agent version.");
  try {
    const std::string path = wdrcommonlib::conffile::GetConfFile(false)->GetCore().configuratorPath.Get();
    // Checked first, so a missing configurator gives "Utility [<path>] not found." instead of a
    // process failure.
    if (!IsUtilityAvailable(path)) throw exc::runtime_exc_t("Utility [%1] not found.", path);
    std::string output;
    async_proc_runner::RunAndWait(path, {kConfiguratorVersionArgument}, &output, nullptr, true);
    // Logged before the emptiness check, so an empty output is recorded too.
    section.info_fmt1("Returned version: %1", ToolOutputTail(output));
    // Empty output counts as a failure, so the package lookup below still runs.
    if (output.empty()) throw exc::runtime_exc_t("Configurator [%1] printed no version.", path);
    version = ParseConfiguratorVersion(output);
    trace.succeeded();
    return version;
  } catch (const std::exception& e) {
    // Any failure of the configurator path is logged and falls through to the package lookup.
    section.error_with_exception("Failed to get version from oskelconfig.", e);
  }

  for (const char* name : kAgentPackageNames) {
    try {
      section.info_fmt1("Try to get version by package [%1].", name);
      const std::vector<SLinuxQdPackageTargetStatus> statuses = GetInstalledPackageDetails(name);
      // A package with no installed entry moves on to the next name.
      if (statuses.empty()) continue;
      // Only the version text of the first status is parsed; the result of the parse is not
      // checked before returning.
      SVersion::TryParse(GetFirstPackageStatus(statuses).VersionStr, version);
      trace.succeeded();
      return version;
    } catch (const std::exception& e) {
      section.error_with_exception("Failed to get version by package.", e);
    }
  }
  // Every source failed: the trace is still marked succeeded and callers get an empty version, not
  // an exception.
  trace.succeeded();
  return SVersion();
}

SVersion CInstallerFacade::GetModuleVersion(const std::string& name) {
  logging::log_section_t& section = installer_lib_section();
  try {
    // "modinfo -F version <name>" prints only the module's version field.
    async_proc_runner::CAsyncProcRunner runner(kModinfo, std::vector<std::string>{"-F", "version", name},
                                               true);
    const int32_t code = runner.Finish(false);
    if (code != 0) {
      // The logged warning omits stderr; the thrown text adds its tail: for "kerncap" with exit
      // code 1, "Module [kerncap] is not available, errorCode: [1] stderr: [...]".
      std::string text = util::format_message("Module [%1] is not available, errorCode: [%2]", name, code);
      section.warning(text);
      text += util::format_message(" stderr: [%1]", ToolOutputTail(runner.GetStderr()));
      throw exc::runtime_exc_t(text);
    }
    return ParseModinfoVersion(name, runner.GetStdout());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to get module [%1] version", name, e);
  }
}

SVersion CInstallerFacade::CheckKernelVersion(const std::string& loaderPath) {
  try {
    const std::vector<std::string> args{kLoaderArgument};
    async_proc_runner::CAsyncProcRunner runner(loaderPath, args, true);
    const int32_t code = runner.Finish(false);
    const std::string output = runner.GetStdout();
    // Exit code 1 only warns, and the output is still parsed; any other non-zero code throws, for
    // example "Failed to execute command: [/usr/sbin/kerncap-loader {--modinfo}], errorCode: [2]."
    if (code == 1) {
      installer_lib_section().warning(
          "Your Linux kernel version is higher than the version this product build has been tested against, "
          "which may cause issues with some functionality.");
    } else if (code != 0) {
      throw exc::runtime_exc_t("Failed to execute command: [%1], errorCode: [%2].",
                               command_text(loaderPath, args), code);
    }
    return ParseLoaderVersion(output);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to call '%1' utility.", loaderPath, e);
  }
}

SVersion CInstallerFacade::GetDriverModuleVersion() {
  logging::log_section_t& section = installer_lib_section();
  logging::trace_t trace(section, "Retrieving driver version.");
  try {
    // Any failure here, including an unparsable version, is logged at info level as a missing
    // module.
    const SVersion version = GetModuleVersion(kPreferredModule);
    trace.succeeded();
    return version;
  } catch (const std::exception&) {
    section.info_fmt1("Kernel module [%1] was not found.", kPreferredModule);
  }
  try {
    const SVersion version = GetModuleVersion(kKerncapModule);
    trace.succeeded();
    return version;
  } catch (const std::exception&) {
    section.info_fmt1("Kernel module [%1] was not found.", kKerncapModule);
  }
  SVersion version;
  try {
    const std::string kerncapLoader = util::system_path(kKerncapLoader);
    const std::string dodezorodLoader = util::system_path(kDodezorodLoader);
    // Only one loader is run: when the kerncap loader exists but fails, the dodezorod loader is
    // not tried.
    if (util::fs_exists(kerncapLoader)) {
      version = CheckKernelVersion(kerncapLoader);
    } else if (util::fs_exists(dodezorodLoader)) {
      version = CheckKernelVersion(dodezorodLoader);
    } else {
      version = GetModuleVersion(kLastResortModule);
    }
  } catch (const std::exception& e) {
    // A failing loader or last-resort lookup is logged and yields an empty version.
    section.error_with_exception("Failed to get driver version.", e);
    version = SVersion();
  }
  trace.succeeded();
  return version;
}

SLinuxQdDriverVersion CInstallerFacade::GetDriverVersion() {
  SLinuxQdDriverVersion driver;
  driver.Version = GetDriverModuleVersion();
  // This call creates the installer, so GetDriverVersion can throw here even though the module
  // lookup cannot.
  driver.PatchPackageNumber = GetLinuxInstaller()->GetInstalledKmodPatchNumber();
  return driver;
}

SLinuxQdPackageTargetStatus GetFirstPackageStatus(const std::vector<SLinuxQdPackageTargetStatus>& statuses) {
  if (statuses.empty()) throw exc::runtime_exc_t("Failed to get the first element. Package vector is empty.");
  // With several statuses, the first in the given order is taken.
  return statuses.front();
}

SVersion GetConstantVersion() { return kConstantVersion; }

}  // namespace oskelinstaller
