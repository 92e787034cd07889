/*
 * Builds a CCliArgs whose commands do nothing but append a record of their run to ran. The record
 * is "<first name>" for plain commands and "<names> <joined list values>" for list commands.
 * Public pointers give callers direct access to individual commands and parameters. Command only
 * creates a command and leaves registering it to the caller. ListCommand also registers the
 * command with cli and stores its list in lastList, so the constructor has to read lastList right
 * after the call it belongs to.
 */
#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "cliargslib/arg_command.h"
#include "cliargslib/arg_param.h"
#include "cliargslib/args_relation.h"
#include "cliargslib/cli_args.h"
#include "cliargslib/help_argument.h"
#include "text/split_join.h"

namespace cli_test {

// A command tree shaped like the installer's command tables, whose processors only record that they
// ran: "<command>" or "<command> <values in braces>".
class mirror_tree_t {
 public:
  static constexpr const char* kBanner =
      "Oskel Installer\nInstalls, updates and removes the Oskel agent packages";

  explicit mirror_tree_t(const std::string& program = "P", bool completion = false)
      : cli(program, kBanner, completion) {
    using cliargslib::CArgCommand;
    using cliargslib::CArgParam;
    using cliargslib::CArgParamEnum;

    // The first of these names, "version", is what the processor records.
    version = Command("version, --version, -v", "This executable version");
    agentVersion = Command("agent-version", "Get installed agent version");
    systemInfo = Command("system-info", "Collect system information");
    format = boost::make_shared<CArgParam<std::string>>("--format", "KSR, PNM");
    systemInfoHelp = cliargslib::CreateHelpArgument();
    // The format parameter and a help become children of system-info, and each AddChild result
    // accepts the next AddChild.
    systemInfo->AddChild(format).AddChild(systemInfoHelp);
    // The relation group is built from system-info, format and its help, and Apply is called on
    // the returned group.
    cliargslib::CreateRelationGroup(systemInfo, format, systemInfoHelp)->Apply();
    // Command does not register anything, so these three are added here; the list commands
    // register themselves inside ListCommand.
    for (auto command : {version, agentVersion, systemInfo}) cli.AddArgument(command);
    cli.AddArgument(Command("start-service", "Start oskelservice daemon"));
    cli.AddArgument(Command("stop-service", "Stop oskelservice daemon"));
    cli.AddArgument(Command("product-name", "Get product name"));

    installPackages =
        ListCommand("install-packages", "Install listed packages", "List of local paths to packages");
    // This must come directly after the install-packages call, because every later ListCommand
    // call replaces lastList.
    installList = lastList;
    ListCommand("update-packages", "Update listed packages", "List of local paths to packages");
    ListCommand("remove-packages", "Remove listed packages", "List of packages names");
    ListCommand("install-or-update-packages-by-names", "Install or update listed packages by names",
                "List of packages names");

    checkPackageName = Command("check-package-name", "Check package status by its name");
    name = boost::make_shared<CArgParam<std::string>>("--name", "Package name");
    // The help of check-package-name is not kept in a member, unlike systemInfoHelp and rootHelp.
    checkPackageName->AddChild(name).AddChild(cliargslib::CreateHelpArgument());
    cli.AddArgument(checkPackageName);

    logPath = boost::make_shared<CArgParam<std::string>>("--log-path", "Path to log file");
    // Both log parameters are added at the top level and marked global.
    logPath->SetGlobal(true);
    cli.AddArgument(logPath);
    logName = boost::make_shared<CArgParam<std::string>>("--log-name", "Name to log file");
    logName->SetGlobal(true);
    cli.AddArgument(logName);
    rootHelp = cliargslib::CreateHelpArgument();
    cli.AddArgument(rootHelp);
  }

  cliargslib::CCliArgs cli;
  // Every processor run appends one entry, in run order, and nothing in the tree clears it.
  std::vector<std::string> ran;

  boost::shared_ptr<cliargslib::CArgCommand> version, agentVersion, systemInfo, systemInfoHelp,
      installPackages, checkPackageName, rootHelp;
  boost::shared_ptr<cliargslib::CArgParam<std::string>> format, name, logPath, logName;
  boost::shared_ptr<cliargslib::CArgParamEnum<std::string>> installList;

 private:
  boost::shared_ptr<cliargslib::CArgCommand> Command(const std::string& names,
                                                     const std::string& description) {
    auto command = boost::make_shared<cliargslib::CArgCommand>(names, description);
    // Only the first name is copied into the processor, so "version, --version, -v" is recorded as
    // "version".
    const std::string first = command->GetNames().front();
    // The processor captures this, so the tree must outlive every run of its commands.
    command->SetCommandProcessor([this, first](cliargslib::IUserInteraction&) { ran.push_back(first); });
    return command;
  }

  boost::shared_ptr<cliargslib::CArgCommand> ListCommand(const std::string& names,
                                                         const std::string& description,
                                                         const std::string& listDescription) {
    auto command = boost::make_shared<cliargslib::CArgCommand>(names, description);
    auto list = boost::make_shared<cliargslib::CArgParamEnum<std::string>>("--packages", listDescription);
    // The full names string and the list pointer are captured. The list's values are read when the
    // processor runs, not when it is built.
    command->SetCommandProcessor([this, names, list](cliargslib::IUserInteraction&) {
      ran.push_back(names + " " + util::join_list(list->GetValue(), true));
    });
    command->AddChild(list).AddChild(cliargslib::CreateHelpArgument());
    cli.AddArgument(command);
    // This is kept so the constructor can hold on to the install command's list.
    lastList = list;
    return command;
  }

  boost::shared_ptr<cliargslib::CArgParamEnum<std::string>> lastList;
};

}  // namespace cli_test
