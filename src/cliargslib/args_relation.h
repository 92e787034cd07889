#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "cliargslib/argument.h"

// Relations declare which arguments exclude each other and which need each other. Applying a
// relation writes entries into the relation record of every argument it covers; the relation object
// may be released afterwards. The relations checker reads the records after parsing.
//
// Relation groups stamped on the members of a unit: 0 ordinary; 1 never counted as required (the
// parser also leaves root children of group 1 out of its implicit relation); 2 top level (a
// requirement on group-2 arguments is met when one of them is present).
namespace cliargslib {

// "And" or "Or"; any other value throws exc::runtime_exc_t "Unknown value: [<value>].".
std::string ArgsRelationLogicToString(EArgsRelationLogic logic);

class IArgsRelation {
 public:
  IArgsRelation(int32_t group, EArgsRelationLogic logic) : m_group(group), m_logic(logic) {}
  virtual ~IArgsRelation();

  // Writes the relation's entries and returns the entry that stands for the whole relation: its
  // logic and the arguments it covers.
  virtual SArgsRelationEntry Apply() = 0;

  int32_t GetGroup() const { return m_group; }
  EArgsRelationLogic GetLogic() const { return m_logic; }
  // Entries of an And relation go to Requires, those of an Or relation to IncompatibleWith.
  bool IsAndLogic() const { return m_logic != Or; }

 private:
  int32_t m_group;
  EArgsRelationLogic m_logic;
};

// Members of an Or unit exclude each other; members of an And unit require each other. Every member
// is stamped with the unit's group.
class CArgsRelationUnit : public IArgsRelation {
 public:
  CArgsRelationUnit(int32_t group, EArgsRelationLogic logic) : IArgsRelation(group, logic) {}

  void AddArgument(const boost::shared_ptr<AArgument>& argument);
  void SetArguments(const std::vector<boost::shared_ptr<AArgument>>& arguments);
  template <class... Arguments,
            class = std::enable_if_t<(sizeof...(Arguments) >= 1 && sizeof...(Arguments) <= 6) &&
                                     (std::is_convertible_v<const Arguments&, boost::shared_ptr<AArgument>> &&
                                      ...)>>
  void SetArguments(const Arguments&... arguments) {
    SetArguments(std::vector<boost::shared_ptr<AArgument>>{boost::shared_ptr<AArgument>(arguments)...});
  }
  const std::vector<boost::shared_ptr<AArgument>>& GetArguments() const { return m_arguments; }
  // Empty when the unit has no member.
  boost::shared_ptr<AArgument> GetFirstArgument() const;

  // Members are written in order; on a null or nameless member the members before it keep what was
  // written.
  SArgsRelationEntry Apply() override;

 private:
  std::vector<boost::shared_ptr<AArgument>> m_arguments;
};

// A relation over relations: in an And group every member of each child requires the members of
// every other child; in an Or group members of different children exclude each other.
class CArgsRelationUnitsGroup : public IArgsRelation {
 public:
  CArgsRelationUnitsGroup(int32_t group, EArgsRelationLogic logic) : IArgsRelation(group, logic) {}

  void AddUnit(const boost::shared_ptr<IArgsRelation>& unit);
  void SetUnits(const std::vector<boost::shared_ptr<IArgsRelation>>& units);
  template <class... Units,
            class = std::enable_if_t<(sizeof...(Units) >= 1 && sizeof...(Units) <= 6) &&
                                     (std::is_convertible_v<const Units&, boost::shared_ptr<IArgsRelation>> &&
                                      ...)>>
  void SetUnits(const Units&... units) {
    SetUnits(std::vector<boost::shared_ptr<IArgsRelation>>{boost::shared_ptr<IArgsRelation>(units)...});
  }
  const std::vector<boost::shared_ptr<IArgsRelation>>& GetUnits() const { return m_units; }
  boost::shared_ptr<IArgsRelation> GetFirstUnit() const;

  // The children are applied first, in order. The result lists the children's arguments, except
  // those that are children of another covered argument: a group over a command and that command's
  // own arguments stands for the command alone when nested further.
  SArgsRelationEntry Apply() override;

 private:
  std::vector<boost::shared_ptr<IArgsRelation>> m_units;
};

using ArgumentPtr = boost::shared_ptr<AArgument>;
using ArgumentList = std::vector<ArgumentPtr>;
using RelationPtr = boost::shared_ptr<IArgsRelation>;
using RelationList = std::vector<RelationPtr>;

namespace detail {
template <class... Ts>
constexpr bool all_arguments_v = (std::is_convertible_v<const Ts&, ArgumentPtr> && ...);
template <class... Ts>
constexpr bool all_relations_v = (std::is_convertible_v<const Ts&, RelationPtr> && ...);
}  // namespace detail

// The builders only construct; nothing is applied.

// Units of logic Or.
RelationPtr CreateRelationUnit(int32_t group);
RelationPtr CreateRelationUnit(int32_t group, const ArgumentPtr& a1);
RelationPtr CreateRelationUnit(int32_t group, const ArgumentList& arguments);
template <class... As, class = std::enable_if_t<(sizeof...(As) >= 2 && sizeof...(As) <= 6) &&
                                                detail::all_arguments_v<As...>>>
RelationPtr CreateRelationUnit(int32_t group, const As&... arguments) {
  return CreateRelationUnit(group, ArgumentList{ArgumentPtr(arguments)...});
}

// Units of logic And.
RelationPtr CreateAndRelationUnit(int32_t group);
RelationPtr CreateAndRelationUnit(int32_t group, const ArgumentList& arguments);
template <class... As, class = std::enable_if_t<(sizeof...(As) >= 2 && sizeof...(As) <= 7) &&
                                                detail::all_arguments_v<As...>>>
RelationPtr CreateAndRelationUnit(int32_t group, const As&... arguments) {
  return CreateAndRelationUnit(group, ArgumentList{ArgumentPtr(arguments)...});
}

// Units of group 2 and logic And.
RelationPtr CreateTopLevelRelationUnit();
RelationPtr CreateTopLevelRelationUnit(const ArgumentList& arguments);
template <class... As, class = std::enable_if_t<(sizeof...(As) >= 2 && sizeof...(As) <= 6) &&
                                                detail::all_arguments_v<As...>>>
RelationPtr CreateTopLevelRelationUnit(const As&... arguments) {
  return CreateTopLevelRelationUnit(ArgumentList{ArgumentPtr(arguments)...});
}

// Groups of logic Or; those built over relations are of group 0.
RelationPtr CreateRelationUnitsGroup(int32_t group);
RelationPtr CreateRelationUnitsGroup(const RelationList& relations);
template <class... Rs, class = std::enable_if_t<(sizeof...(Rs) >= 2 && sizeof...(Rs) <= 6) &&
                                                detail::all_relations_v<Rs...>>>
RelationPtr CreateRelationUnitsGroup(const Rs&... relations) {
  return CreateRelationUnitsGroup(RelationList{RelationPtr(relations)...});
}

// Groups of logic And; those built over relations are of group 0.
RelationPtr CreateAndRelationUnitsGroup(int32_t group);
RelationPtr CreateAndRelationUnitsGroup(const RelationList& relations);
template <class... Rs, class = std::enable_if_t<(sizeof...(Rs) >= 2 && sizeof...(Rs) <= 6) &&
                                                detail::all_relations_v<Rs...>>>
RelationPtr CreateAndRelationUnitsGroup(const Rs&... relations) {
  return CreateAndRelationUnitsGroup(RelationList{RelationPtr(relations)...});
}

namespace detail {
RelationPtr relation_group_over_arguments(const ArgumentPtr& command, const ArgumentList& arguments);
RelationPtr relation_group_over_relations(const ArgumentPtr& command, const ArgumentPtr& x,
                                          const RelationList& relations);
}  // namespace detail

// (command, a1, ..., aN), N = 2 to 6: the command needs at least one of the arguments, the arguments
// exclude each other and each needs the command. Group (0, And) of [unit (0, Or) over the command,
// unit (0, Or) over the arguments].
template <class... As, class = std::enable_if_t<(sizeof...(As) >= 2 && sizeof...(As) <= 6) &&
                                                detail::all_arguments_v<As...>>>
RelationPtr CreateRelationGroup(const ArgumentPtr& command, const As&... arguments) {
  return detail::relation_group_over_arguments(command, ArgumentList{ArgumentPtr(arguments)...});
}
// (command, x, r1, ..., rN), N = 1 to 5: group (0, And) of [unit (0, Or) over the command,
// group (0, Or) of [unit (0, Or) over x, r1, ..., rN]].
template <class... Rs, class = std::enable_if_t<(sizeof...(Rs) >= 1 && sizeof...(Rs) <= 5) &&
                                                detail::all_relations_v<Rs...>>>
RelationPtr CreateRelationGroup(const ArgumentPtr& command, const ArgumentPtr& x, const Rs&... relations) {
  return detail::relation_group_over_relations(command, x, RelationList{RelationPtr(relations)...});
}
// (command, x, y, r): the form above with r1 = group (0, And) of [unit (0, Or) over y, r].
RelationPtr CreateRelationGroup(const ArgumentPtr& command, const ArgumentPtr& x, const ArgumentPtr& y,
                                const RelationPtr& r);

}  // namespace cliargslib
