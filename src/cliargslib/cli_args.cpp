/*
 * Parses a command line against a tree of arguments rooted in one command, then runs the last
 * command given. ParseArgs first writes the implicit relation over the root's children, then walks
 * the words level by level: each word is looked up among the children of the last matched command,
 * falling back to globals of the levels already passed, and value arguments take the next word.
 * Outside completion mode the relations checker validates the result, which ProcessArgs then
 * takes; in completion mode candidates are printed to standard output instead.
 */
#include "cliargslib/cli_args.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <unordered_set>

#include "cliargslib/arg_value_resolve_helper.h"
#include "cliargslib/args_relation.h"
#include "cliargslib/args_relations_checker.h"
#include "cliargslib/console_output.h"
#include "cliargslib/help_argument.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/path_utils.h"
#include "text/split_join.h"
#include "text/string_helpers.h"

namespace cliargslib {

CCliArgs::CCliArgs(const std::string& rootNames, const std::string& banner, bool shellCompletionMode)
    : m_banner(banner),
      m_shellCompletionMode(shellCompletionMode),
      m_root(new CArgCommand(rootNames, "ROOT")) {}

CCliArgs::~CCliArgs() {
  // Relation entries hold their arguments by shared pointer, so related arguments keep each other
  // alive (the implicit relation alone makes the root and its commands refer to each other). The
  // records are of no use once the parser is gone: clearing them lets the tree be freed.
  std::unordered_set<const AArgument*> visited;
  std::vector<boost::shared_ptr<AArgument>> pending{m_root};
  while (!pending.empty()) {
    const boost::shared_ptr<AArgument> argument = pending.back();
    pending.pop_back();
    // The visited set keeps an argument that is reached twice from being walked twice; null
    // children are skipped.
    if (!argument || !visited.insert(argument.get()).second) continue;
    SArgRelations& relations = argument->GetRelations();
    relations.Requires.clear();
    relations.IncompatibleWith.clear();
    pending.insert(pending.end(), argument->GetChildren().begin(), argument->GetChildren().end());
  }
}

void CCliArgs::AddArgument(const boost::shared_ptr<AArgument>& argument) {
  try {
    if (!argument) throw exc::runtime_exc_t("Argument pointer is null.");
    m_root->AddChild(argument);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("CmdInteractive: Failed to add argument.", e);
  }
}

// Names are compared in full after lowering both sides; the first candidate in list order with a
// matching name wins, and an empty pointer means no match.
boost::shared_ptr<AArgument> CCliArgs::FindArgument(const ArgumentList& candidates, const std::string& word) {
  try {
    const std::string lowered = util::to_lower(word);
    for (const boost::shared_ptr<AArgument>& candidate : candidates) {
      if (!candidate) continue;
      for (const std::string& name : candidate->GetNames()) {
        if (util::to_lower(name) == lowered) return candidate;
      }
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Unable to find argument with name [%1].", word, e);
  }
  return boost::shared_ptr<AArgument>();
}

CCliArgs::ArgumentList CCliArgs::ParseArgs(const std::vector<std::string>& args) {
  try {
    // Implicit relation: the top-level arguments exclude each other, the root requires one of them
    // and each of them requires the root. Appended again on every call.
    ArgumentList topLevel;
    // Children of group 1 and global children are left out, so they neither exclude the other
    // top-level arguments nor meet the root's requirement.
    for (const boost::shared_ptr<AArgument>& child : m_root->GetChildren()) {
      if (child->GetRelations().RelationGroup != 1 && !child->IsGlobal()) topLevel.push_back(child);
    }
    CreateAndRelationUnitsGroup(CreateRelationUnit(0, ArgumentList{m_root}), CreateRelationUnit(2, topLevel))
        ->Apply();

    std::vector<std::string> words = args;
    if (m_shellCompletionMode) {
      for (std::string& word : words) UnquoteShellWord(word);
    }

    // The root is always the first parsed entry and is marked set; the first word is never
    // matched, since the loop starts at the second.
    ArgumentList parsed{m_root};
    m_root->MarkSet();

    ArgumentList candidates = m_root->GetChildren();
    ArgumentList globalPool;
    std::string lastUnmatched;

    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string& word = words[i];
      // The pool gathers the globals of every level reached, so after descending into a command a
      // global of an outer level can still be matched.
      for (const boost::shared_ptr<AArgument>& candidate : candidates) {
        if (candidate->IsGlobal()) globalPool.push_back(candidate);
      }

      boost::shared_ptr<AArgument> argument = FindArgument(candidates, word);
      if (!argument) {
        lastUnmatched = word;
        // In completion mode the first unmatched word ends the walk and becomes the prefix the
        // completions are filtered by.
        if (m_shellCompletionMode) break;
        argument = FindArgument(globalPool, word);
        if (!argument) throw exc::runtime_exc_t("Unknown argument: [%1].", word);
        globalPool.erase(std::find(globalPool.begin(), globalPool.end(), argument));
      }

      switch (argument->GetValueType()) {
        case EFlag:
          argument->MarkSet();
          parsed.push_back(argument);
          break;
        case EValue:
        case EValueList:
        case EEnum: {
          const bool hasValueWord = i + 1 < words.size();
          if (!hasValueWord && !m_shellCompletionMode) {
            throw exc::runtime_exc_t("Value for argument [%1] is required.", word);
          }
          // Example: words {prog, --mode, st} give i 1 and i + 2 == 3, so "st" is the word being
          // typed: if it resolves as complete it is stored and the walk goes on, otherwise its
          // candidates are printed and an empty list is returned.
          if (m_shellCompletionMode && (!hasValueWord || i + 2 == words.size())) {
            // The value is the word being typed: take it when complete, else offer candidates.
            const std::string typed = hasValueWord ? words[i + 1] : std::string();
            std::vector<std::string> values;
            if (argument->ResolveValue(typed, values) && hasValueWord) {
              argument->SetValue(typed);
              parsed.push_back(argument);
              ++i;
              break;
            }
            PrintCompletions(values);
            return ArgumentList();
          }
          // The value word is taken here, and ++i keeps it from being matched as an argument on
          // the next pass.
          argument->SetValue(words[i + 1]);
          parsed.push_back(argument);
          ++i;
          break;
        }
        case ECommand:
          argument->MarkSet();
          // From here on only the new command's children are matched; the earlier levels stay
          // reachable only through their globals.
          candidates = argument->GetChildren();
          parsed.push_back(argument);
          break;
        default:
          throw exc::runtime_exc_t("Unknown argument type: [%1].",
                                   static_cast<int>(argument->GetValueType()));
      }
    }

    if (!m_shellCompletionMode) {
      CArgsRelationsChecker::Check(parsed);
      return parsed;
    }

    // Each available child's names are passed with the unmatched prefix to the resolve helper, and
    // every text it returns is printed.
    for (const boost::shared_ptr<AArgument>& available :
         CArgsRelationsChecker::GetAvailableArguments(parsed, lastUnmatched)) {
      PrintCompletions(ArgValueResolveHelper::ResolveString(available->GetNames(), lastUnmatched));
    }
    return parsed;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("CCliArgs::ParseArgs: Failed to parse arguments.", e);
  }
}

void CCliArgs::ProcessArgs(const ArgumentList& parsed, IUserInteraction& ui) {
  // Shown in the trace when the failure comes before the last command is found.
  std::string label = "<nullptr arg>";
  try {
    const boost::shared_ptr<AArgument> command = FindLastCommand(parsed);
    if (!command) return;
    label = util::join_list(command->GetNames(), false);
    if (!command->IsSet() || command->GetValueType() != ECommand) return;
    // The value checks of every parsed argument, root included, run in parse order before the
    // command is processed, so a failed check stops the processing.
    for (const boost::shared_ptr<AArgument>& argument : parsed) {
      argument->RunValueChecks(ui);
    }
    command->Process(ui);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to process argument [%2].", "CCliArgs", label, e);
  }
}

void CCliArgs::PrintCompletions(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    WriteLineOrThrow(std::cout, GetEscapedShellWord(text), "standard output");
  }
}

std::vector<std::string> ArgvToVector(int argc, char** argv) {
  std::vector<std::string> args;
  // A negative count fails here, as a length the vector cannot reserve.
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    args.emplace_back(argv[i]);
  }
  return args;
}

std::string GetLogFilePath(const std::vector<std::string>& args, const std::string& pathOption,
                           const std::string& nameOption, const std::string& defaultPath,
                           const std::string& defaultName) {
  if (defaultPath.empty()) throw exc::runtime_exc_t("Default log path cannot be empty.");
  if (defaultName.empty()) throw exc::runtime_exc_t("Default log name cannot be empty.");
  std::string folder = defaultPath;
  std::string name = defaultName;
  // Each word but the last is read as an option followed by its value; a later occurrence
  // overrides an earlier one, and an empty value restores the default. Example: {prog, --log-dir,
  // /tmp, --log-dir, ""} ends with defaultPath.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string word = util::to_lower(args[i]);
    const std::string& value = args[i + 1];
    // The option texts are compared as given: they must be written in lower case to match.
    if (!pathOption.empty() && word == pathOption) folder = value.empty() ? defaultPath : value;
    if (!nameOption.empty() && word == nameOption) name = value.empty() ? defaultName : value;
  }
  return CPathUtils::Combine(folder, name);
}

}  // namespace cliargslib
