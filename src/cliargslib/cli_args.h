#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "cliargslib/arg_command.h"

namespace cliargslib {

// The command-line parser. It owns the root of a command tree, to which a program adds its commands
// and top-level parameters; ParseArgs walks the words of a command line down that tree, stores the
// parameters' values and checks the relations between the arguments; ProcessArgs runs the value
// checks and the last command's processor. In shell-completion mode parsing stops at the word being
// typed and prints what may come next instead of failing.
//
// Words are matched against names case-insensitively and in full. A global argument is accepted
// below the level that declares it: each word examined while its level is current makes it
// available once more further down.
class CCliArgs {
 public:
  using ArgumentList = std::vector<boost::shared_ptr<AArgument>>;
  using HelpItems = std::vector<std::pair<std::string, std::string>>;

  // The root command is named by rootNames (split at "," like every argument's names) and described
  // as "ROOT". The banner is printed in front of every help output.
  CCliArgs(const std::string& rootNames, const std::string& banner, bool shellCompletionMode);
  // Clears the relation records of the whole tree, whose entries would otherwise keep the related
  // arguments alive after the parser; arguments held elsewhere stay, without their relations.
  ~CCliArgs();
  CCliArgs(const CCliArgs&) = delete;
  CCliArgs& operator=(const CCliArgs&) = delete;

  void AddArgument(const boost::shared_ptr<AArgument>& argument);

  // The root first, then every matched argument in the order of the words that named it. The first
  // word, the program path, is never matched. In shell-completion mode an empty list means that
  // value candidates were printed.
  ArgumentList ParseArgs(const std::vector<std::string>& args);
  // The value checks of every parsed argument, in order, then the processor of the last command of
  // the list, if that command is set.
  void ProcessArgs(const ArgumentList& parsed, IUserInteraction& ui);

  // The first candidate one of whose names equals the word ignoring case, or an empty pointer.
  boost::shared_ptr<AArgument> FindArgument(const ArgumentList& candidates, const std::string& word);
  // Each text escaped for the shell, one per line, on standard output.
  void PrintCompletions(const std::vector<std::string>& texts);

  // Help on standard output: the usage path from the root down to the command, then its shown
  // sub-commands and options; below the root the root's global options are listed too.
  void PrintHelp(const boost::shared_ptr<AArgument>& command);
  void PrintUsage();
  void PrintHelpText(const std::string& path, const ArgumentList& arguments);
  // One line "  <left><padding>- <description>" per item, the dashes in column 2 + width + gap.
  std::string FormatHelpItems(const HelpItems& items, std::size_t width, std::size_t gap);

 private:
  std::string m_banner;
  bool m_shellCompletionMode;
  boost::shared_ptr<CArgCommand> m_root;
};

// argv[0] to argv[argc - 1], in order.
std::vector<std::string> ArgvToVector(int argc, char** argv);

// The log file's folder and name picked out of the raw words before any parsing: a word that equals
// an option text after lower-casing takes the next word as its value, the last occurrence winning.
// An empty value word stands for the default, so the log never loses its folder or its name.
std::string GetLogFilePath(const std::vector<std::string>& args, const std::string& pathOption,
                           const std::string& nameOption, const std::string& defaultPath,
                           const std::string& defaultName);

}  // namespace cliargslib
