#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "cliargslib/arg_command.h"

// The help argument every command that offers help gets as a child, and the small helpers the parser
// uses: the last command of a parsed list, and the shell-word helpers of shell-completion mode.
namespace cliargslib {

extern const char kHelpArgumentNames[];

// A new command "help", "--help", "-h" ("Short help") each call, whose processor prints the help of
// the command it is added to.
boost::shared_ptr<CArgCommand> CreateHelpArgument();
// Does nothing unless the help argument was given; then PrintHelp of its parent.
void HelpArgumentProcessor(IUserInteraction& ui, boost::shared_ptr<CArgCommand> help);

// The last command of the list, or an empty pointer.
boost::shared_ptr<AArgument> FindLastCommand(const std::vector<boost::shared_ptr<AArgument>>& arguments);

// A word within single quotes (or within double quotes) loses every such quote at both ends and
// nothing else; any other word loses each backslash, keeping the character after it as it is.
void UnquoteShellWord(std::string& word);
std::string GetUnquotedShellWord(const std::string& word);
// A backslash before every shell special character.
void EscapeShellWord(std::string& word);
std::string GetEscapedShellWord(const std::string& word);
// The 23 characters a shell treats specially: " (){}|&;<>$`\"?'[]#~=%,\\".
std::string GetShellSpecialChars();

}  // namespace cliargslib
