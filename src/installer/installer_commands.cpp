/*
 * Defines the installer's command entries and the callbacks they run. Each command is a
 * CArgCommand whose processor is one of the Cmd functions. Commands with parameters are kept in
 * function-local statics: the parser fills those parameter objects, and the callback reads the
 * value back from the same static. Package and product callbacks each build a fresh
 * CInstallerFacade, pass it the parsed list or name unchanged, and print any result as XML through
 * the console. Every failure is rethrown with the callback's own step added as a trace entry.
 */
#include "installer/installer_commands.h"

#include <boost/make_shared.hpp>

#include <exception>
#include <string>
#include <vector>

#include "api/linux_qd_package_target_status.h"
#include "api/linux_qd_system_info.h"
#include "api/oskel_product_name.h"
#include "api/version_serialization.h"
#include "buildinfo/constants_storage.h"
#include "cliargslib/arg_command.h"
#include "cliargslib/arg_param.h"
#include "cliargslib/args_relation.h"
#include "cliargslib/help_argument.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "installer/installer_cli.h"
#include "installer/installer_facade.h"
#include "installer/installer_version.h"
#include "installer/oskel_product.h"
#include "text/format_positional.h"
#include "text/string_helpers.h"
#include "text/value_conversions.h"

namespace oskelinstaller {

namespace {

using Command = boost::shared_ptr<cliargslib::CArgCommand>;
using TextParam = cliargslib::CArgParam<std::string>;
using ListParam = cliargslib::CArgParamEnum<std::string>;

// The commands whose parameters the callbacks read live here, one object per command, made on first
// use: the parser stores the parsed values in them and the console carries none.
struct SSystemInfoCommand {
  Command command;
  // The parameter CmdSystemInfo reads back after parsing.
  boost::shared_ptr<TextParam> format;
  // Kept here, not made inline, so the relation group can be given the same help object that is a
  // child of the command.
  Command help;
};

struct SPackageListCommand {
  Command command;
  // The parsed list, which the callback hands to the facade in its given order.
  boost::shared_ptr<ListParam> packages;
};

struct SPackageNameCommand {
  Command command;
  // The single name read by CmdCheckPackageName.
  boost::shared_ptr<TextParam> name;
};

// The processor is set once here; the parser calls it with the console when this command is
// matched.
Command MakeCommand(const std::string& names, const std::string& description,
                    const cliargslib::CArgCommand::Processor& processor) {
  const Command command = boost::make_shared<cliargslib::CArgCommand>(names, description);
  command->SetCommandProcessor(processor);
  return command;
}

SSystemInfoCommand& SystemInfoCommand() {
  // The lambda runs only on the first call (function-local static), so every later call returns
  // the objects the parser filled.
  static SSystemInfoCommand table = [] {
    SSystemInfoCommand made;
    made.command = MakeCommand("system-info", "Collect system information", &CmdSystemInfo);
    made.format = boost::make_shared<TextParam>("--format", "KSR, PNM");
    made.help = cliargslib::CreateHelpArgument();
    // Format and help are children of the command, so they are matched only after "system-info".
    made.command->AddChild(made.format, made.help);
    return made;
  }();
  return table;
}

// Returns by value; each caller keeps the result in its own static, so every package command is
// built once.
SPackageListCommand MakePackageListCommand(const std::string& names, const std::string& description,
                                           const std::string& packagesDescription,
                                           const cliargslib::CArgCommand::Processor& processor) {
  SPackageListCommand made;
  made.command = MakeCommand(names, description, processor);
  // No allowed values: every item is taken as written, in order.
  made.packages = boost::make_shared<ListParam>("--packages", packagesDescription);
  made.command->AddChild(made.packages, cliargslib::CreateHelpArgument());
  return made;
}

SPackageListCommand& InstallPackagesCommand() {
  // Callers and CmdInstallPackages reach the same static, which is how the callback sees the
  // parsed "--packages" values.
  static SPackageListCommand table = MakePackageListCommand(
      "install-packages", "Install listed packages", "List of local paths to packages", &CmdInstallPackages);
  return table;
}

SPackageListCommand& UpdatePackagesCommand() {
  static SPackageListCommand table = MakePackageListCommand(
      "update-packages", "Update listed packages", "List of local paths to packages", &CmdUpdatePackages);
  return table;
}

SPackageListCommand& RemovePackagesCommand() {
  // Unlike the install and update commands, these items are package names, not file paths.
  static SPackageListCommand table = MakePackageListCommand("remove-packages", "Remove listed packages",
                                                            "List of packages names", &CmdRemovePackages);
  return table;
}

SPackageListCommand& InstallOrUpdatePackagesByNamesCommand() {
  static SPackageListCommand table = MakePackageListCommand(
      "install-or-update-packages-by-names", "Install or update listed packages by names",
      "List of packages names", &CmdInstallOrUpdatePackagesByNames);
  return table;
}

SPackageNameCommand& CheckPackageNameCommand() {
  // Built the same way as the system-info table, with one text parameter "--name" plus help.
  static SPackageNameCommand table = [] {
    SPackageNameCommand made;
    made.command =
        MakeCommand("check-package-name", "Check package status by its name", &CmdCheckPackageName);
    made.name = boost::make_shared<TextParam>("--name", "Package name");
    made.command->AddChild(made.name, cliargslib::CreateHelpArgument());
    return made;
  }();
  return table;
}

const std::string& KsrFormat() {
  // Compared case-insensitively by CmdSystemInfo.
  static const std::string format("KSR");
  return format;
}

const std::string& PnmFormat() {
  // Used only to list the possible values in the error message.
  static const std::string format("PNM");
  return format;
}

}  // namespace

void CInstallerCli::AddProductCommands() {
  // One names string gives the command all three of its spellings.
  AddArgument(MakeCommand("version, --version, -v", "This executable version", &CmdVersion));
  AddArgument(MakeCommand("agent-version", "Get installed agent version", &CmdAgentVersion));

  SSystemInfoCommand& systemInfo = SystemInfoCommand();
  // Applied with every tree: the parser clears the relation records of its tree when it goes.
  cliargslib::CreateRelationGroup(systemInfo.command, systemInfo.format, systemInfo.help)->Apply();
  AddArgument(systemInfo.command);

  // The description holds GetServiceName() as it is when the tree is built.
  AddArgument(MakeCommand("start-service", util::format_positional("Start %1 daemon", {GetServiceName()}),
                          &CmdStartService));
  AddArgument(MakeCommand("stop-service", util::format_positional("Stop %1 daemon", {GetServiceName()}),
                          &CmdStopService));
  AddArgument(MakeCommand("product-name", "Get product name", &CmdProductName));
}

void CInstallerCli::AddPackageCommands() {
  AddArgument(InstallPackagesCommand().command);
  AddArgument(UpdatePackagesCommand().command);
  AddArgument(RemovePackagesCommand().command);
  AddArgument(InstallOrUpdatePackagesByNamesCommand().command);
  AddArgument(CheckPackageNameCommand().command);
}

void CmdVersion(cliargslib::IUserInteraction& ui) {
  // Needs no facade: it serializes the installer's own build version under the tag
  // "LinuxInstallerVersion".
  ui.Print(SVersionSerialization::Serialize(GetInstallerVersion(), "LinuxInstallerVersion"));
}

void CmdAgentVersion(cliargslib::IUserInteraction& ui) {
  try {
    CInstallerFacade facade;
    ui.Print(SVersionSerialization::Serialize(facade.GetAgentVersion(), "AgentVersion"));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get agent version", e);
  }
}

void CmdSystemInfo(cliargslib::IUserInteraction& ui) {
  try {
    // Reads the value the parser stored; with "--format ksr" collection proceeds, while "--format
    // PNM" throws "Unknown client [PNM]. Possible values: KSR, PNM".
    const std::string& format = SystemInfoCommand().format->GetValue();
    if (!util::iequals(format, KsrFormat())) {
      throw exc::runtime_exc_t("Unknown client [%1]. Possible values: %2, %3", format, KsrFormat(),
                               PnmFormat());
    }
    CInstallerFacade facade;
    ui.Print(SLinuxQdSystemInfo::Serialize(facade.GetSystemInfo()));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get system info", e);
  }
}

// A failure carries the facade's own trace entry plus this function's entry.
void StartOskelService() {
  try {
    CInstallerFacade facade;
    facade.StartService();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to start oskel service.", e);
  }
}

void StopOskelService() {
  try {
    CInstallerFacade facade;
    facade.StopService();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to stop oskel service.", e);
  }
}

// A failing stop skips the start; the exception then carries the stop entries and "Failed to
// restart oskel service".
void RestartOskelService() {
  try {
    StopOskelService();
    StartOskelService();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to restart oskel service", e);
  }
}

// The console is unused, so a successful start prints nothing.
void CmdStartService(cliargslib::IUserInteraction&) { StartOskelService(); }

void CmdStopService(cliargslib::IUserInteraction&) { StopOskelService(); }

void CmdProductName(cliargslib::IUserInteraction& ui) {
  try {
    // The product object is created per call and only asked for its name.
    const boost::shared_ptr<IOskelProduct> product = CreateOskelProduct();
    ui.Print(SOskelProductName::Serialize(SOskelProductName(product->GetProductName())));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to get product name", e);
  }
}

void CmdInstallPackages(cliargslib::IUserInteraction&) {
  // Read before the try block so the catch can name the list: a failure with {"a.rpm"} becomes
  // "Failed to install packages: " followed by the formatted list.
  const std::vector<std::string> packages = InstallPackagesCommand().packages->GetValue();
  try {
    CInstallerFacade facade;
    facade.InstallPackages(packages);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to install packages: %1", util::format_list(packages, true), e);
  }
}

void CmdUpdatePackages(cliargslib::IUserInteraction&) {
  const std::vector<std::string> packages = UpdatePackagesCommand().packages->GetValue();
  try {
    CInstallerFacade facade;
    facade.UpdatePackages(packages);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to update packages: %1", util::format_list(packages, true), e);
  }
}

void CmdRemovePackages(cliargslib::IUserInteraction&) {
  const std::vector<std::string> packages = RemovePackagesCommand().packages->GetValue();
  try {
    CInstallerFacade facade;
    // The facade checks every name with EnsureValidPackageNames before the installer is created.
    facade.RemovePackages(packages, true);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to remove packages: %1", util::format_list(packages, true), e);
  }
}

void CmdInstallOrUpdatePackagesByNames(cliargslib::IUserInteraction&) {
  // Names such as "all" or "-x" are refused inside the facade with "Invalid package name [all]."
  // before any package tool runs.
  const std::vector<std::string> packages = InstallOrUpdatePackagesByNamesCommand().packages->GetValue();
  try {
    CInstallerFacade facade;
    facade.InstallOrUpdatePackagesByName(packages);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to install or update packages by name: %1",
                                 util::format_list(packages, true), e);
  }
}

void CmdCheckPackageName(cliargslib::IUserInteraction& ui) {
  // Read outside the try block for the message; the facade's name check turns an empty name into
  // "Invalid package name []."
  const std::string name = CheckPackageNameCommand().name->GetValue();
  try {
    CInstallerFacade facade;
    ui.Print(SLinuxQdPackageTargetStatusVec::Serialize(facade.GetInstalledPackageDetails(name)));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to check package with name %1", name, e);
  }
}

}  // namespace oskelinstaller
