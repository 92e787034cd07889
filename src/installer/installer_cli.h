#pragma once

#include <boost/shared_ptr.hpp>

#include <list>
#include <string>
#include <vector>

#include "cliargslib/cli_args.h"

namespace oskelinstaller {

// The program's command line: the eleven commands of the command tables (installer_commands.h), the
// two global log options and help. main builds one on its stack and runs it once.
class CInstallerCli : public cliargslib::CCliArgs {
 public:
  // rootNames is the program's own name (argv[0]); the banner is printed in front of every help
  // output. The log options are accepted by the parser at every level, but their values are read
  // by main from the raw words before parsing, so nothing here reads them.
  CInstallerCli(const std::string& rootNames, const std::string& banner, const std::string& logPathOption,
                const std::string& logNameOption);

  // Logs the words it got, then parses them (program name first) into the matched arguments.
  ArgumentList ParseArgs(const std::vector<std::string>& args);
  // Parses and runs the one command named; a failure leaves as an exception.
  void Run(const std::vector<std::string>& args);

 private:
  void Init(const std::string& logPathOption, const std::string& logNameOption);
  void AddCommands();
  void AddProductCommands();
  void AddPackageCommands();

  // Nothing in the program adds to it.
  std::list<boost::shared_ptr<cliargslib::AArgument>> m_arguments;
};

}  // namespace oskelinstaller
