/*
 * Builds the installer's command tree and runs one parse-and-dispatch pass per call. The
 * constructor fills the root with the product and package commands, then the two global log
 * options and help. Run logs the incoming words and parses them with the library parser. It hands
 * the matched arguments to their command processors through a standard console, and reports
 * success only when processing returned.
 */
#include "installer/installer_cli.h"

#include <boost/make_shared.hpp>

#include "api/installer_section.h"
#include "cliargslib/arg_param.h"
#include "cliargslib/help_argument.h"
#include "cliargslib/std_user_interaction.h"
#include "text/value_conversions.h"

namespace oskelinstaller {

CInstallerCli::CInstallerCli(const std::string& rootNames, const std::string& banner,
                             const std::string& logPathOption, const std::string& logNameOption)
    : cliargslib::CCliArgs(rootNames, banner, false) {
  // Runs from the constructor, so the tree is complete before any ParseArgs call.
  Init(logPathOption, logNameOption);
}

// The order of the root's children is the order of the help output and of the names in the
// "requires one of" message.
void CInstallerCli::Init(const std::string& logPathOption, const std::string& logNameOption) {
  AddCommands();

  const auto logPath =
      boost::make_shared<cliargslib::CArgParam<std::string>>(logPathOption, "Path to log file");
  logPath->SetGlobal(true);
  AddArgument(logPath);

  const auto logName =
      boost::make_shared<cliargslib::CArgParam<std::string>>(logNameOption, "Name to log file");
  logName->SetGlobal(true);
  AddArgument(logName);

  AddArgument(cliargslib::CreateHelpArgument());
}

void CInstallerCli::AddCommands() {
  AddProductCommands();
  AddPackageCommands();
}

cliargslib::CCliArgs::ArgumentList CInstallerCli::ParseArgs(const std::vector<std::string>& args) {
  const std::vector<std::string> words(args);
  const std::string program = words.empty() ? std::string() : words.front();
  // Both an empty list and the program name alone count as "without arguments"; an empty list logs
  // the name as [].
  if (words.size() <= 1) {
    installer_section().info_fmt1("Running command [%1] without arguments.", program);
  } else {
    // Only the words after the program name are listed: {"oskelinstaller", "remove-packages",
    // "--packages", "x"} logs [oskelinstaller] with the three later words.
    const std::vector<std::string> arguments(words.begin() + 1, words.end());
    installer_section().info_fmt2("Running command [%1] with arguments: [%2].", program,
                                  util::format_list(arguments, true));
  }
  // The full list, program name included, goes to the base parser, as the header requires.
  return CCliArgs::ParseArgs(words);
}

void CInstallerCli::Run(const std::vector<std::string>& args) {
  // Its destructor reports an empty failure, which prints nothing, when a step throws.
  cliargslib::CStdUserInteraction ui(*this);
  const ArgumentList parsed = ParseArgs(args);
  ProcessArgs(parsed, ui);
  // Reached only when parsing and the command processor both returned without throwing.
  ui.Success();
}

}  // namespace oskelinstaller
