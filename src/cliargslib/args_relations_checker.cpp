/*
 * Checks the relation records that the relations' Apply wrote into the parsed arguments, and finds
 * completion candidates with the same records. Check makes two passes over the parsed list, every
 * incompatibility first and then every requirement, and the first violation is rethrown with a
 * trace. FindSetIncompatible serves both checks and completion: a required argument that something
 * given excludes is excused, and a child that something given excludes is not offered.
 */
#include "cliargslib/args_relations_checker.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "cliargslib/help_argument.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/format_text.h"
#include "text/split_join.h"
#include "text/string_helpers.h"

namespace cliargslib {

namespace {

// Relation entries name arguments by shared pointer; a unit that failed part-way can leave an empty
// one behind, which counts as an argument that is never given and never required.
bool IsGiven(const boost::shared_ptr<AArgument>& argument) { return argument && argument->IsSet(); }

}  // namespace

// Entries are searched in the order they were applied and members in entry order, so the first
// given member found is the one reported.
boost::shared_ptr<AArgument> CArgsRelationsChecker::FindSetIncompatible(const AArgument& argument) {
  for (const SArgsRelationEntry& entry : argument.GetRelations().IncompatibleWith) {
    for (const boost::shared_ptr<AArgument>& other : entry.Arguments) {
      if (IsGiven(other)) return other;
    }
  }
  return boost::shared_ptr<AArgument>();
}

void CArgsRelationsChecker::Check(const std::vector<boost::shared_ptr<AArgument>>& parsed) {
  try {
    for (const boost::shared_ptr<AArgument>& argument : parsed) {
      CheckIncompatible(*argument);
    }
    for (const boost::shared_ptr<AArgument>& argument : parsed) {
      CheckRequired(*argument);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("CArgsRelationsChecker::Check: Failed to check arguments.", e);
  }
}

void CArgsRelationsChecker::CheckIncompatible(const AArgument& argument) {
  const boost::shared_ptr<AArgument> other = FindSetIncompatible(argument);
  if (other) {
    throw exc::runtime_exc_t("Argument [%1] is incompatible with argument [%2].",
                             util::join_list(argument.GetNames(), false),
                             util::join_list(other->GetNames(), false));
  }
}

void CArgsRelationsChecker::CheckRequired(const AArgument& argument) {
  for (const SArgsRelationEntry& entry : argument.GetRelations().Requires) {
    // Members are counted per relation group: group 0 follows the entry's logic, group 2 is met by
    // any one present, and null members and any other group, such as 1, are not counted at all.
    std::size_t counted0 = 0;
    std::size_t counted2 = 0;
    std::vector<boost::shared_ptr<AArgument>> missing0;
    std::vector<boost::shared_ptr<AArgument>> missing2;
    for (const boost::shared_ptr<AArgument>& other : entry.Arguments) {
      if (!other) continue;
      const int32_t group = other->GetRelations().RelationGroup;
      if (group != 0 && group != 2) continue;
      std::size_t& counted = group == 0 ? counted0 : counted2;
      ++counted;
      if (other->IsSet()) continue;
      // A member that an already given argument excludes cannot be present, so it is taken back
      // out of the count instead of being reported missing.
      if (FindSetIncompatible(*other)) {
        --counted;  // excused: an argument that excludes it was given
        continue;
      }
      (group == 0 ? missing0 : missing2).push_back(other);
    }

    // Example: an Or entry over a, b and c with only a given has counted0 3 and missing0 2, so it
    // holds; the same entry with And logic fails. An entry with no counted group-0 member always
    // holds.
    const bool group0Holds =
        counted0 == 0 || (entry.Logic == Or ? missing0.size() < counted0 : missing0.empty());
    // A group-2 argument is not held to a group-2 requirement; any other argument fails it only
    // when every counted group-2 member is missing, as when the root is given with none of the
    // top-level arguments.
    const bool group2Fails =
        counted2 != 0 && argument.GetRelations().RelationGroup != 2 && missing2.size() == counted2;
    if (group0Holds && !group2Fails) continue;

    std::vector<boost::shared_ptr<AArgument>> report = missing0;
    report.insert(report.end(), missing2.begin(), missing2.end());
    std::size_t nameCount = 0;
    // Hidden arguments are left out of the message. nameCount counts names, not arguments, so one
    // missing argument with two names already reads "one or more arguments".
    const std::string names = JoinArgumentNames(report, nameCount, true);
    throw exc::runtime_exc_t(util::format_text("%1 [%2] requires%3 following missing %4 [%5].",
                                               argument.GetValueType() == ECommand ? "Command" : "Argument",
                                               util::join_list(argument.GetNames(), false),
                                               nameCount > 1 ? " one or more" : "",
                                               nameCount > 1 ? "arguments" : "argument", names));
  }
}

std::string CArgsRelationsChecker::JoinArgumentNames(
    const std::vector<boost::shared_ptr<AArgument>>& arguments, std::size_t& nameCount,
    bool skipUndescribed) {
  std::unordered_set<const AArgument*> seen;
  std::vector<std::string> parts;
  for (const boost::shared_ptr<AArgument>& argument : arguments) {
    // Null pointers and repeats of the same object are skipped before the hidden test; nameCount
    // is only added to, and the caller here starts it at zero.
    if (!argument || !seen.insert(argument.get()).second) continue;
    if (skipUndescribed && argument->IsHidden()) continue;
    parts.push_back(util::join_list(argument->GetNames(), false));
    nameCount += argument->GetNames().size();
  }
  return util::join_list(parts, false);
}

std::vector<boost::shared_ptr<AArgument>> CArgsRelationsChecker::GetAvailableArguments(
    const std::vector<boost::shared_ptr<AArgument>>& parsed, const std::string& prefix) {
  std::vector<boost::shared_ptr<AArgument>> available;
  try {
    const boost::shared_ptr<AArgument> command = FindLastCommand(parsed);
    if (!command) return available;
    // Both the prefix and each name are lowered before the prefix test; an empty prefix lets every
    // child through.
    const std::string lowered = util::to_lower(prefix);
    for (const boost::shared_ptr<AArgument>& child : command->GetChildren()) {
      if (!child || child->IsHidden()) continue;
      if (std::find(parsed.begin(), parsed.end(), child) != parsed.end()) continue;
      if (!lowered.empty()) {
        const std::vector<std::string>& names = child->GetNames();
        const bool matches = std::any_of(names.begin(), names.end(), [&lowered](const std::string& name) {
          return util::istarts_with(util::to_lower(name), lowered);
        });
        if (!matches) continue;
      }
      if (FindSetIncompatible(*child)) continue;
      available.push_back(child);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("ArgsRelationsChecker: Failed to get all available arguments.", e);
  }
  return available;
}

}  // namespace cliargslib
