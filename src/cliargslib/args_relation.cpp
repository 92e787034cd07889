/*
 * Builds relation trees over arguments and writes them into each argument's SArgRelations. A unit
 * with And logic records its other members in each member's Requires list, and one with Or logic
 * records them in IncompatibleWith. A group first applies each of its children. It then links
 * every member of one child's result to every other child's result under the group's own logic,
 * and returns the union of those members less their children. Apply is meant for the root once the
 * tree is complete; each call appends entries again, so a second call duplicates them.
 */
#include "cliargslib/args_relation.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace cliargslib {

namespace {

// And logic chooses Requires, Or logic chooses IncompatibleWith.
void AppendEntry(AArgument& argument, bool andLogic, const SArgsRelationEntry& entry) {
  SArgRelations& relations = argument.GetRelations();
  (andLogic ? relations.Requires : relations.IncompatibleWith).push_back(entry);
}

RelationPtr MakeUnit(int32_t group, EArgsRelationLogic logic, const ArgumentList& arguments) {
  boost::shared_ptr<CArgsRelationUnit> unit = boost::make_shared<CArgsRelationUnit>(group, logic);
  unit->SetArguments(arguments);
  return unit;
}

RelationPtr MakeGroup(int32_t group, EArgsRelationLogic logic, const RelationList& relations) {
  boost::shared_ptr<CArgsRelationUnitsGroup> units =
      boost::make_shared<CArgsRelationUnitsGroup>(group, logic);
  units->SetUnits(relations);
  return units;
}

}  // namespace

std::string ArgsRelationLogicToString(EArgsRelationLogic logic) {
  switch (logic) {
    case And:
      return "And";
    case Or:
      return "Or";
  }
  // Reached only by a value cast outside the enum, because both named cases return.
  throw exc::runtime_exc_t("Unknown value: [%1].", static_cast<int>(logic));
}

IArgsRelation::~IArgsRelation() = default;

void CArgsRelationUnit::AddArgument(const boost::shared_ptr<AArgument>& argument) {
  m_arguments.push_back(argument);
}

void CArgsRelationUnit::SetArguments(const std::vector<boost::shared_ptr<AArgument>>& arguments) {
  m_arguments = arguments;
}

boost::shared_ptr<AArgument> CArgsRelationUnit::GetFirstArgument() const {
  return m_arguments.empty() ? boost::shared_ptr<AArgument>() : m_arguments.front();
}

// Example: an Or unit over {a, b, c} gives a an IncompatibleWith entry {b, c}, b the entry {a, c},
// and c the entry {a, b}. Each member's RelationGroup is overwritten with this unit's group, so
// the last unit applied wins.
SArgsRelationEntry CArgsRelationUnit::Apply() {
  try {
    for (const ArgumentPtr& member : m_arguments) {
      // Checked member by member, so the members before a bad one already hold their entries when
      // this throws.
      if (!member) throw exc::runtime_exc_t("Argument is nullptr.");
      if (member->GetNames().empty()) throw exc::runtime_exc_t("Argument names is empty.");
      member->GetRelations().RelationGroup = GetGroup();
      SArgsRelationEntry entry;
      entry.Logic = GetLogic();
      for (const ArgumentPtr& other : m_arguments) {
        // By identity, so a second copy of the member is left out as well.
        if (other != member) entry.Arguments.push_back(other);
      }
      AppendEntry(*member, IsAndLogic(), entry);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to apply.", "CArgsRelationUnit", e);
  }
  // Lists every member, duplicates included, for the parent group to link.
  SArgsRelationEntry result;
  result.Logic = GetLogic();
  result.Arguments = m_arguments;
  return result;
}

void CArgsRelationUnitsGroup::AddUnit(const boost::shared_ptr<IArgsRelation>& unit) {
  m_units.push_back(unit);
}

void CArgsRelationUnitsGroup::SetUnits(const std::vector<boost::shared_ptr<IArgsRelation>>& units) {
  m_units = units;
}

boost::shared_ptr<IArgsRelation> CArgsRelationUnitsGroup::GetFirstUnit() const {
  return m_units.empty() ? boost::shared_ptr<IArgsRelation>() : m_units.front();
}

SArgsRelationEntry CArgsRelationUnitsGroup::Apply() {
  SArgsRelationEntry result;
  result.Logic = GetLogic();
  // An empty group applies nothing and returns an entry with no arguments.
  if (m_units.empty()) return result;

  std::vector<SArgsRelationEntry> results;
  results.reserve(m_units.size());
  for (const RelationPtr& unit : m_units) {
    // Thrown without the trace wrapper; children applied before it keep their entries.
    if (!unit) throw exc::runtime_exc_t("Relation is nullptr.");
    results.push_back(unit->Apply());
  }

  // Example: an And group with results R0 = {cmd} and R1 = {x, y} gives cmd a Requires entry R1,
  // and gives x and y each a Requires entry R0.
  for (std::size_t i = 0; i < results.size(); ++i) {
    for (const ArgumentPtr& member : results[i].Arguments) {
      for (std::size_t j = 0; j < results.size(); ++j) {
        if (j != i) AppendEntry(*member, IsAndLogic(), results[j]);
      }
    }
  }

  // Pruned over the lists as the children returned them, so removing an argument does not spare its
  // own children.
  const std::vector<SArgsRelationEntry> applied = results;
  // Removes each member's children from every result. Example: if x is a child of cmd, R1 shrinks
  // to {y} and the group returns {cmd, y}.
  for (const SArgsRelationEntry& entry : applied) {
    for (const ArgumentPtr& member : entry.Arguments) {
      for (const ArgumentPtr& child : member->GetChildren()) {
        for (SArgsRelationEntry& pruned : results) {
          pruned.Arguments.erase(std::remove(pruned.Arguments.begin(), pruned.Arguments.end(), child),
                                 pruned.Arguments.end());
        }
      }
    }
  }

  // Joined in child order; duplicates are kept.
  for (const SArgsRelationEntry& entry : results) {
    result.Arguments.insert(result.Arguments.end(), entry.Arguments.begin(), entry.Arguments.end());
  }
  return result;
}

RelationPtr CreateRelationUnit(int32_t group) { return MakeUnit(group, Or, ArgumentList()); }

RelationPtr CreateRelationUnit(int32_t group, const ArgumentPtr& a1) { return MakeUnit(group, Or, {a1}); }

RelationPtr CreateRelationUnit(int32_t group, const ArgumentList& arguments) {
  return MakeUnit(group, Or, arguments);
}

RelationPtr CreateAndRelationUnit(int32_t group) { return MakeUnit(group, And, ArgumentList()); }

RelationPtr CreateAndRelationUnit(int32_t group, const ArgumentList& arguments) {
  return MakeUnit(group, And, arguments);
}

// Top-level units always get group 2 and And logic.
RelationPtr CreateTopLevelRelationUnit() { return MakeUnit(2, And, ArgumentList()); }

RelationPtr CreateTopLevelRelationUnit(const ArgumentList& arguments) { return MakeUnit(2, And, arguments); }

RelationPtr CreateRelationUnitsGroup(int32_t group) { return MakeGroup(group, Or, RelationList()); }

// Groups built from a list get group 0; this Apply reads only a group's logic, never its group
// number.
RelationPtr CreateRelationUnitsGroup(const RelationList& relations) { return MakeGroup(0, Or, relations); }

RelationPtr CreateAndRelationUnitsGroup(int32_t group) { return MakeGroup(group, And, RelationList()); }

RelationPtr CreateAndRelationUnitsGroup(const RelationList& relations) {
  return MakeGroup(0, And, relations);
}

namespace detail {

// Applied, cmd gets a Requires entry with Or logic that lists the arguments, each argument
// requires cmd, and the arguments exclude one another.
RelationPtr relation_group_over_arguments(const ArgumentPtr& command, const ArgumentList& arguments) {
  return MakeGroup(0, And, {MakeUnit(0, Or, {command}), MakeUnit(0, Or, arguments)});
}

RelationPtr relation_group_over_relations(const ArgumentPtr& command, const ArgumentPtr& x,
                                          const RelationList& relations) {
  // x comes first among the alternatives, followed by the given relations in order.
  RelationList alternatives{MakeUnit(0, Or, {x})};
  alternatives.insert(alternatives.end(), relations.begin(), relations.end());
  return MakeGroup(0, And, {MakeUnit(0, Or, {command}), MakeGroup(0, Or, alternatives)});
}

}  // namespace detail

RelationPtr CreateRelationGroup(const ArgumentPtr& command, const ArgumentPtr& x, const ArgumentPtr& y,
                                const RelationPtr& r) {
  // The command together with either x, or y combined with r.
  return detail::relation_group_over_relations(command, x, {MakeGroup(0, And, {MakeUnit(0, Or, {y}), r})});
}

}  // namespace cliargslib
