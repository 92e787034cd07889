/*
 * Tests how relation units and groups write requirement and incompatibility entries onto arguments
 * when applied. Each case builds a fresh Tree of six arguments and applies one relation shape. It
 * then compares the entry Apply returns and the relations of every argument, rendered as "g<group>
 * R<requires> I<incompatible>" with each entry shown as "{Logic:names}". Any argument a case does
 * not list must keep the default "g0 R I". Further tests cover repeated application, refusal of
 * null or nameless members, the group, logic and member counts the builders give, and the text
 * form of the logic.
 */
#include "cliargslib/args_relation.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "cliargslib/arg_command.h"
#include "cliargslib/arg_param.h"
#include "support/what_of.h"

namespace cliargslib {
namespace {

// Null and nameless members render as placeholders, so the expectations can show them inside entry
// lists.
std::string FirstName(const ArgumentPtr& argument) {
  if (!argument) return "<null>";
  return argument->GetNames().empty() ? "<nameless>" : argument->GetNames().front();
}

// "{Or:b,c}" for each entry.
std::string Render(const std::vector<SArgsRelationEntry>& entries) {
  std::string text;
  for (const SArgsRelationEntry& entry : entries) {
    // Entries print in stored order with each argument's first name, so "{Or:b,c}" is an Or entry
    // over b and c.
    text += "{" + ArgsRelationLogicToString(entry.Logic) + ":";
    for (std::size_t i = 0; i < entry.Arguments.size(); ++i) {
      text += (i ? "," : "") + FirstName(entry.Arguments[i]);
    }
    text += "}";
  }
  return text;
}

// "g<group> R<requires> I<incompatible with>".
std::string Render(const AArgument& argument) {
  const SArgRelations& relations = argument.GetRelations();
  return "g" + std::to_string(relations.RelationGroup) + " R" + Render(relations.Requires) + " I" +
         Render(relations.IncompatibleWith);
}

struct Tree {
  ArgumentPtr a = boost::make_shared<CArgParam<std::string>>("a", "A");
  ArgumentPtr b = boost::make_shared<CArgParam<std::string>>("b", "B");
  ArgumentPtr c = boost::make_shared<CArgParam<std::string>>("c", "C");
  boost::shared_ptr<CArgCommand> cmd = boost::make_shared<CArgCommand>("cmd", "Command");
  ArgumentPtr a1 = boost::make_shared<CArgParam<std::string>>("a1", "A1");
  ArgumentPtr a2 = boost::make_shared<CArgCommand>("a2", "A2");
  cli_test::relations_released_t released;

  // Makes a1 and a2 children of cmd before any relation is applied, so relation groups have a
  // command with arguments to work on.
  Tree() {
    cmd->AddChild(a1).AddChild(a2);
    for (const ArgumentPtr& argument : {a, b, c, ArgumentPtr(cmd), a1, a2}) released.Add(argument);
  }

  std::map<std::string, ArgumentPtr> ByName() const {
    return {{"a", a}, {"b", b}, {"c", c}, {"cmd", cmd}, {"a1", a1}, {"a2", a2}};
  }
};

// In the plain relation-group case the returned entry names only the command; the command requires
// an Or entry over the other members, and each other member requires {Or:cmd} and is incompatible
// with the remaining non-command members.
TEST(ArgsRelation, ApplyWritesTheEntriesOfEachShape) {
  struct Case {
    const char* shape;
    std::function<SArgsRelationEntry(Tree&)> apply;
    std::string result;
    std::map<std::string, std::string> written;  // arguments not listed stay untouched
  };
  // An Or unit makes its members mutually incompatible (a gets I{Or:b,c}), and an And unit makes
  // them mutually required (a gets R{And:b}); the unit's group number is written on every member.
  const Case cases[] = {
      {"unit (0, Or) over a, b, c",
       [](Tree& t) { return CreateRelationUnit(0, t.a, t.b, t.c)->Apply(); },
       "{Or:a,b,c}",
       {{"a", "g0 R I{Or:b,c}"}, {"b", "g0 R I{Or:a,c}"}, {"c", "g0 R I{Or:a,b}"}}},
      {"unit (0, And) over a, b",
       [](Tree& t) { return CreateAndRelationUnit(0, t.a, t.b)->Apply(); },
       "{And:a,b}",
       {{"a", "g0 R{And:b} I"}, {"b", "g0 R{And:a} I"}}},
      {"a twice in one unit",
       [](Tree& t) {
         // An argument is left out of its own entry by identity, so each occurrence of a gets
         // {Or:b}, while b's entry names a once for each occurrence.
         return CreateRelationUnit(1, ArgumentList{t.a, t.b, t.a})->Apply();
       },
       "{Or:a,b,a}",
       {{"a", "g1 R I{Or:b}{Or:b}"}, {"b", "g1 R I{Or:a,a}"}}},
      {"unit over one argument",
       [](Tree& t) { return CreateRelationUnit(0, t.a)->Apply(); },
       "{Or:a}",
       {{"a", "g0 R I{Or:}"}}},
      {"group 0 then group 2 over one argument",
       [](Tree& t) {
         CreateRelationUnit(0, t.a)->Apply();
         // The top-level unit has And logic and group 2; applying it replaces a's group 0 with 2
         // and appends an empty requirement, while the earlier empty incompatibility stays.
         return CreateTopLevelRelationUnit(ArgumentList{t.a})->Apply();
       },
       "{And:a}",
       {{"a", "g2 R{And:} I{Or:}"}}},
      {"group (And) of units A, B, C",
       [](Tree& t) {
         // In an And group each unit writes its own entries first (a1 gets R{And:}), then the
         // members of each unit require the members of every other unit, one entry per unit with
         // that unit's logic: a requires {Or:c} and {And:a1}.
         return CreateAndRelationUnitsGroup(CreateRelationUnit(0, t.a, t.b), CreateRelationUnit(0, t.c),
                                            CreateAndRelationUnit(0, ArgumentList{t.a1}))
             ->Apply();
       },
       "{And:a,b,c,a1}",
       {{"a", "g0 R{Or:c}{And:a1} I{Or:b}"},
        {"b", "g0 R{Or:c}{And:a1} I{Or:a}"},
        {"c", "g0 R{Or:a,b}{And:a1} I{Or:}"},
        {"a1", "g0 R{And:}{Or:a,b}{Or:c} I"}}},
      {"group (Or) of units",
       [](Tree& t) {
         // An Or group makes the members of each unit incompatible with those of the others, after
         // each unit has written its own, here empty, entry.
         return CreateRelationUnitsGroup(CreateRelationUnit(0, t.a), CreateRelationUnit(0, t.b))->Apply();
       },
       "{Or:a,b}",
       {{"a", "g0 R I{Or:}{Or:b}"}, {"b", "g0 R I{Or:}{Or:a}"}}},
      {"relation group of a command and its two arguments",
       [](Tree& t) { return CreateRelationGroup(t.cmd, t.a1, t.a2)->Apply(); },
       "{And:cmd}",
       {{"cmd", "g0 R{Or:a1,a2} I{Or:}"}, {"a1", "g0 R{Or:cmd} I{Or:a2}"}, {"a2", "g0 R{Or:cmd} I{Or:a1}"}}},
      {"relation group of a command, an argument and a relation",
       [](Tree& t) { return CreateRelationGroup(t.cmd, t.a1, CreateRelationUnit(0, t.a))->Apply(); },
       "{And:cmd,a}",
       {{"cmd", "g0 R{Or:a1,a} I{Or:}"},
        {"a1", "g0 R{Or:cmd} I{Or:}{Or:a}"},
        {"a", "g0 R{Or:cmd} I{Or:}{Or:a1}"}}},
      {"relation group of a command, two arguments and a relation",
       [](Tree& t) { return CreateRelationGroup(t.cmd, t.a1, t.a2, CreateRelationUnit(0, t.a))->Apply(); },
       "{And:cmd,a}",
       {{"cmd", "g0 R{Or:a1,a2,a} I{Or:}"},
        {"a1", "g0 R{Or:cmd} I{Or:}{And:a2,a}"},
        {"a2", "g0 R{Or:a}{Or:cmd} I{Or:}{Or:a1}"},
        {"a", "g0 R{Or:a2}{Or:cmd} I{Or:}{Or:a1}"}}},
      {"empty unit and empty group",
       [](Tree&) {
         // An empty unit and an empty group apply without error and touch no argument.
         CreateRelationUnit(0)->Apply();
         return CreateAndRelationUnitsGroup(3)->Apply();
       },
       "{And:}",
       {}},
  };
  // A fresh Tree for each case, so entries written by one case never carry over into the next.
  for (const Case& c : cases) {
    Tree tree;
    EXPECT_EQ(c.result, Render({c.apply(tree)})) << c.shape;
    for (const auto& named : tree.ByName()) {
      auto expected = c.written.find(named.first);
      // All six arguments are checked, so a shape that writes to an argument it should leave alone
      // is caught.
      EXPECT_EQ(expected == c.written.end() ? "g0 R I" : expected->second, Render(*named.second))
          << c.shape << ": " << named.first;
    }
  }
}

TEST(ArgsRelation, ApplyingTwiceAppendsTheEntriesTwice) {
  Tree t;
  RelationPtr unit = CreateRelationUnit(0, t.a, t.b);
  unit->Apply();
  unit.reset();  // what was written stays
  CreateRelationUnit(0, t.a, t.b)->Apply();
  // Apply appends rather than replaces, and the entries outlive the relation object that wrote
  // them.
  EXPECT_EQ("g0 R I{Or:b}{Or:b}", Render(*t.a));
}

TEST(ArgsRelation, UnitRefusesNullAndNamelessMembersAfterWritingTheOnesBefore) {
  Tree t;
  auto unit = boost::make_shared<CArgsRelationUnit>(0, Or);
  unit->SetArguments(t.a, ArgumentPtr(), t.b);
  // Apply stops at the null member: a has already been written, with <null> in its entry, but b
  // never gets its own entry.
  EXPECT_EQ("Argument is nullptr.\n--tr:CArgsRelationUnit: Failed to apply.",
            what_of([&] { unit->Apply(); }));
  EXPECT_EQ("g0 R I{Or:<null>,b}", Render(*t.a));
  EXPECT_EQ("g0 R I", Render(*t.b));

  Tree u;
  ArgumentPtr nameless = boost::make_shared<CArgParam<std::string>>("", "Nameless");
  EXPECT_EQ("Argument names is empty.\n--tr:CArgsRelationUnit: Failed to apply.",
            what_of([&] { CreateAndRelationUnit(2, u.a, nameless)->Apply(); }));
  // a receives group 2 and its requirement before the nameless member is refused.
  EXPECT_EQ("g2 R{And:<nameless>} I", Render(*u.a));

  // In a group the failing child's exception passes unchanged and stops the group.
  Tree v;
  EXPECT_EQ("Argument is nullptr.\n--tr:CArgsRelationUnit: Failed to apply.", what_of([&] {
              CreateAndRelationUnitsGroup(CreateRelationUnit(0, v.a), CreateRelationUnit(0, ArgumentPtr()))
                  ->Apply();
            }));
  // The first unit was fully applied before the second one failed.
  EXPECT_EQ("g0 R I{Or:}", Render(*v.a));

  // A missing child relation is refused rather than followed.
  EXPECT_EQ("Relation is nullptr.", what_of([] {
              // Unlike a unit's failure, this message carries no trace line from the group.
              CreateRelationUnitsGroup(RelationList{CreateRelationUnit(0), RelationPtr()})->Apply();
            }));
}

TEST(ArgsRelation, BuildersGiveTheirGroupLogicAndMembers) {
  Tree t;
  struct Case {
    RelationPtr relation;
    int32_t group;
    EArgsRelationLogic logic;
    std::size_t members;
  };
  auto unit = [](const RelationPtr& r) { return boost::dynamic_pointer_cast<CArgsRelationUnit>(r); };
  auto group = [](const RelationPtr& r) { return boost::dynamic_pointer_cast<CArgsRelationUnitsGroup>(r); };
  // Units default to Or, the And builders give And, and the top-level builder gives And in group
  // 2; duplicate members are kept, so listing a twice gives 7 members.
  const Case units[] = {
      {CreateRelationUnit(1), 1, Or, 0},
      {CreateRelationUnit(1, t.a), 1, Or, 1},
      {CreateRelationUnit(2, ArgumentList{t.a, t.b}), 2, Or, 2},
      {CreateRelationUnit(1, t.a, t.b, t.c, t.a1, t.a2, t.cmd), 1, Or, 6},
      {CreateAndRelationUnit(3), 3, And, 0},
      {CreateAndRelationUnit(0, t.a, t.b, t.c, t.a1, t.a2, t.cmd, t.a), 0, And, 7},
      {CreateTopLevelRelationUnit(), 2, And, 0},
      {CreateTopLevelRelationUnit(t.a, t.b), 2, And, 2},
  };
  for (const Case& c : units) {
    ASSERT_TRUE(unit(c.relation));
    EXPECT_EQ(c.group, c.relation->GetGroup());
    EXPECT_EQ(c.logic, c.relation->GetLogic());
    EXPECT_EQ(c.members, unit(c.relation)->GetArguments().size());
  }
  const RelationPtr r = CreateRelationUnit(0);
  // An integer argument sets the group number of an empty group; otherwise the group is 0. The
  // relation-group builder gives an And group of 2 units, however many members it is given.
  const Case groups[] = {
      {CreateRelationUnitsGroup(4), 4, Or, 0},
      {CreateRelationUnitsGroup(RelationList{r}), 0, Or, 1},
      {CreateRelationUnitsGroup(r, r, r), 0, Or, 3},
      {CreateAndRelationUnitsGroup(5), 5, And, 0},
      {CreateAndRelationUnitsGroup(r, r, r, r, r, r), 0, And, 6},
      {CreateRelationGroup(t.cmd, t.a, t.b, t.c, t.a1, t.a2, t.cmd), 0, And, 2},
  };
  for (const Case& c : groups) {
    ASSERT_TRUE(group(c.relation));
    EXPECT_EQ(c.group, c.relation->GetGroup());
    EXPECT_EQ(c.logic, c.relation->GetLogic());
    EXPECT_EQ(c.members, group(c.relation)->GetUnits().size());
  }
  EXPECT_EQ(t.a, unit(CreateRelationUnit(0, t.a, t.b))->GetFirstArgument());
  // With no members, the first-member accessors return an empty pointer instead of throwing.
  EXPECT_FALSE(unit(CreateRelationUnit(0))->GetFirstArgument());
  EXPECT_EQ(r, group(CreateRelationUnitsGroup(r, CreateRelationUnit(1)))->GetFirstUnit());
  EXPECT_FALSE(group(CreateRelationUnitsGroup(0))->GetFirstUnit());
}

TEST(ArgsRelation, LogicHasATextForm) {
  EXPECT_EQ("And", ArgsRelationLogicToString(And));
  EXPECT_EQ("Or", ArgsRelationLogicToString(Or));
  // An unknown logic value throws with its number in the message.
  EXPECT_EQ("Unknown value: [7].",
            what_of([] { ArgsRelationLogicToString(static_cast<EArgsRelationLogic>(7)); }));
  EXPECT_FALSE(CArgsRelationUnit(0, Or).IsAndLogic());
  EXPECT_TRUE(CArgsRelationUnit(0, And).IsAndLogic());
}

}  // namespace
}  // namespace cliargslib
