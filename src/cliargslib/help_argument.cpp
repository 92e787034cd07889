#include "cliargslib/help_argument.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include "cliargslib/user_interaction.h"
#include "exc/runtime_exc.h"
#include "text/split_join.h"
#include "text/string_helpers.h"

namespace cliargslib {

const char kHelpArgumentNames[] = "help, --help, -h";

namespace {

const char kHelpDescription[] = "Short help";

const std::string& ShellSpecialChars() {
  static const std::string* const chars = new std::string(" (){}|&;<>$`\"?'[]#~=%,\\");
  return *chars;
}

}  // namespace

boost::shared_ptr<CArgCommand> CreateHelpArgument() {
  boost::shared_ptr<CArgCommand> help = boost::make_shared<CArgCommand>(kHelpArgumentNames, kHelpDescription);
  // The processor holds the help argument weakly: a strong reference stored in the argument itself
  // would keep it alive for ever. It runs only through the argument's own Process, so the reference
  // is always alive then.
  boost::weak_ptr<CArgCommand> self = help;
  help->SetCommandProcessor([self](IUserInteraction& ui) { HelpArgumentProcessor(ui, self.lock()); });
  return help;
}

void HelpArgumentProcessor(IUserInteraction& ui, boost::shared_ptr<CArgCommand> help) {
  if (!help->IsSet()) return;
  boost::shared_ptr<AArgument> parent = help->GetParent().lock();
  if (!parent) {
    throw exc::runtime_exc_t("Failed to get parent for help argument [%1].",
                             util::join_list(help->GetNames(), false));
  }
  ui.PrintHelp(parent);
}

boost::shared_ptr<AArgument> FindLastCommand(const std::vector<boost::shared_ptr<AArgument>>& arguments) {
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
    if (*it && (*it)->GetValueType() == ECommand) return *it;
  }
  return boost::shared_ptr<AArgument>();
}

void UnquoteShellWord(std::string& word) {
  if (word.empty()) return;
  if (word.front() == '\'' && word.back() == '\'') {
    word = util::trim(word, "'");
    return;
  }
  if (word.front() == '"' && word.back() == '"') {
    word = util::trim(word, "\"");
    return;
  }
  std::string::size_type i = 0;
  while (i < word.size()) {
    if (word[i] == '\\') {
      word.erase(i, 1);
    }
    ++i;  // past the escaped character, which stays even when it is a backslash
  }
}

std::string GetUnquotedShellWord(const std::string& word) {
  std::string copy = word;
  UnquoteShellWord(copy);
  return copy;
}

void EscapeShellWord(std::string& word) {
  const std::string& special = ShellSpecialChars();
  std::string escaped;
  escaped.reserve(word.size());
  for (char c : word) {
    if (special.find(c) != std::string::npos) escaped.push_back('\\');
    escaped.push_back(c);
  }
  word.swap(escaped);
}

std::string GetEscapedShellWord(const std::string& word) {
  std::string copy = word;
  EscapeShellWord(copy);
  return copy;
}

std::string GetShellSpecialChars() { return ShellSpecialChars(); }

}  // namespace cliargslib
