// The help and usage printer of CCliArgs.
#include <algorithm>
#include <exception>
#include <iostream>

#include "cliargslib/cli_args.h"
#include "cliargslib/console_output.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/format_text.h"
#include "text/split_join.h"

namespace cliargslib {

namespace {

// Blanks between the widest left-hand text of a section and its dash; with a widest item of 8
// characters, that item's dash lands in column 2 + 8 + 3 = 13.
const std::size_t kHelpGap = 3;

// An argument without names gives an empty word, so the usage path gets an empty part instead of
// failing.
std::string FirstName(const AArgument& argument) {
  return argument.GetNames().empty() ? std::string() : argument.GetNames().front();
}

}  // namespace

void CCliArgs::PrintHelp(const boost::shared_ptr<AArgument>& command) {
  try {
    // Both checks throw, and the throw is caught below, so the caller sees them with the "Failed
    // to print help." message added.
    if (!command) throw exc::runtime_exc_t("Argument is nullptr.");
    if (command->GetValueType() != ECommand) {
      throw exc::runtime_exc_t("Argument is not CommandArgument, only CommandArguments can have childs.");
    }
    // From the command up to the highest ancestor still alive (the root for a command of the tree).
    std::vector<std::string> path;
    // Walks up through the weak parent links; lock gives an empty pointer above the root or past a
    // parent already destroyed, which ends the loop.
    for (boost::shared_ptr<AArgument> level = command; level; level = level->GetParent().lock()) {
      path.push_back(FirstName(*level));
    }
    // The names were gathered from the command upward: for "add" under "user" under root "tool"
    // the list is add, user, tool, and the reversed list joins to "tool user add".
    std::reverse(path.begin(), path.end());
    PrintHelpText(util::join(path, " "), command->GetChildren());
  } catch (const std::exception& e) {
    exc::rethrow_with_message("Failed to print help.", e);
  }
}

void CCliArgs::PrintUsage() { PrintHelp(m_root); }

void CCliArgs::PrintHelpText(const std::string& path, const ArgumentList& arguments) {
  try {
    ArgumentList shown = arguments;
    // The path equals the root's own name only for help on the root itself, so the root's global
    // children are added just when help is printed for a command below it.
    if (path != FirstName(*m_root)) {
      for (const boost::shared_ptr<AArgument>& child : m_root->GetChildren()) {
        if (child->IsGlobal()) shown.push_back(child);
      }
    }

    HelpItems commands;
    HelpItems options;
    std::size_t commandsWidth = 0;
    std::size_t optionsWidth = 0;
    for (const boost::shared_ptr<AArgument>& argument : shown) {
      // Hidden arguments are left out of the listing and do not widen the column either.
      if (argument->IsHidden()) continue;
      std::string left = util::join_list(argument->GetNames(), false);
      if (argument->GetValueType() == ECommand) {
        // Commands and options keep separate widths, so each section lines up its dashes on its
        // own.
        commandsWidth = std::max(commandsWidth, left.size());
        commands.emplace_back(left, argument->GetDescription());
        continue;
      }
      const std::string placeholder = argument->GetValueHelpText();
      // The value placeholder counts toward the option's width, so the dash comes after the
      // longest name-plus-placeholder.
      if (!placeholder.empty()) left += util::format_text(" %1", placeholder);
      optionsWidth = std::max(optionsWidth, left.size());
      options.emplace_back(left, argument->GetDescription());
    }
    const std::string commandsText = FormatHelpItems(commands, commandsWidth, kHelpGap);
    const std::string optionsText = FormatHelpItems(options, optionsWidth, kHelpGap);

    // The text runs as: banner, two line ends, the usage line with its optional " [options]" and "
    // [command]", and then the sections.
    std::string text = util::format_text("\n\n  Usage: %1", path);
    if (!m_banner.empty()) text = util::format_text("%1%2", m_banner, text);
    if (!optionsText.empty()) text += " [options]";
    if (!commandsText.empty()) {
      text += " [command]";
      text += util::format_text("\n\nCommands:\n%1\n", commandsText);
    } else if (!optionsText.empty()) {
      // Without commands the options section would start on the usage line; give it its own, after
      // an empty line as below a commands section.
      text += "\n\n";
    }
    if (!optionsText.empty()) text += util::format_text("Options:\n%1\n", optionsText);
    // WriteLineOrThrow adds the final line end and throws if standard output refused the text; the
    // catch below adds "Unable to print help.".
    WriteLineOrThrow(std::cout, text, "standard output");
  } catch (const std::exception& e) {
    exc::rethrow_with_message("Unable to print help.", e);
  }
}

std::string CCliArgs::FormatHelpItems(const HelpItems& items, std::size_t width, std::size_t gap) {
  std::string text;
  for (const auto& item : items) {
    const std::size_t column = width + gap;
    // Clamped at 0 so that a left-hand text longer than the width cannot underflow the unsigned
    // subtraction; with width 10 and "list" (4), the padding is 13 - 4 = 9.
    const std::size_t padding = column > item.first.size() ? column - item.first.size() : 0;
    text += util::format_text("  %1%2- %3\n", item.first, std::string(padding, ' '), item.second);
  }
  return text;
}

}  // namespace cliargslib
