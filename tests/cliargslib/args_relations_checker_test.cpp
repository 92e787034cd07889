/*
 * Tests CArgsRelationsChecker, which checks the parsed arguments against the requirement and
 * incompatibility entries written on them and lists which other arguments may still be offered.
 * The fixture's Param and Command add each new argument to a test-support object. Given marks an
 * argument as supplied by setting a value, and that value stays for the rest of the test.
 * CheckText yields "<no exception>" when Check passes, and every failure ends with the checker's
 * trace line.
 */
#include "cliargslib/args_relations_checker.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "cli_test_support.h"
#include "cliargslib/arg_command.h"
#include "cliargslib/arg_param.h"
#include "cliargslib/args_relation.h"
#include "support/what_of.h"

namespace cliargslib {
namespace {

// Appended to every expected failure message.
const char kCheckFailed[] = "\n--tr:CArgsRelationsChecker::Check: Failed to check arguments.";

class ArgsRelationsChecker : public ::testing::Test {
 protected:
  // Passing an empty description gives an argument that these tests treat as hidden.
  ArgumentPtr Param(const std::string& names, const std::string& description = "described") {
    ArgumentPtr param = boost::make_shared<CArgParam<std::string>>(names, description);
    m_released.Add(param);
    return param;
  }

  boost::shared_ptr<CArgCommand> Command(const std::string& names) {
    auto command = boost::make_shared<CArgCommand>(names, "Command");
    m_released.Add(command);
    return command;
  }

 private:
  cli_test::relations_released_t m_released;
};

ArgumentPtr Given(const ArgumentPtr& argument) {
  argument->SetValue("v");
  return argument;
}

std::string CheckText(const ArgumentList& parsed) {
  return cli_test::failure_of([&] { CArgsRelationsChecker::Check(parsed); });
}

TEST_F(ArgsRelationsChecker, MissingArgumentsThatAreAllHiddenAreReportedAsAnEmptyList) {
  ArgumentPtr a = Param("a");
  ArgumentPtr hidden = Param("h", "");
  CreateAndRelationUnit(0, a, hidden)->Apply();
  // a requires the hidden h, which is missing, so the check still fails, but h is left out of the
  // listed names and the list reads "[]".
  EXPECT_EQ("Argument [a] requires following missing argument []." + std::string(kCheckFailed),
            CheckText({Given(a)}));
}

TEST_F(ArgsRelationsChecker, RequirementMessageCountsNamesNotArguments) {
  struct Case {
    std::vector<std::string> missing;  // names texts of the missing arguments
    std::string expected;
  };
  const Case cases[] = {
      {{"b"}, "Argument [a, -a] requires following missing argument [b]."},
      {{"b, --b, -b"}, "Argument [a, -a] requires one or more following missing arguments [b, --b, -b]."},
      {{"b", "c"}, "Argument [a, -a] requires one or more following missing arguments [b, c]."},
  };
  for (const Case& c : cases) {
    ArgumentPtr a = Param("a, -a");
    ArgumentList members{a};
    for (const std::string& names : c.missing) members.push_back(Param(names));
    CreateAndRelationUnit(0, members)->Apply();
    // The plural wording follows the number of names shown, so one argument with three names
    // already reads "one or more".
    EXPECT_EQ(c.expected + kCheckFailed, CheckText({Given(a)}));
  }

  // An argument listed twice in an entry is reported once; a command is named "Command".
  auto command = Command("cmd");
  ArgumentPtr b = Param("b");
  // b appears twice in an And entry but is reported once, and a command's message begins with
  // "Command".
  command->GetRelations().Requires.push_back(SArgsRelationEntry{And, {b, b}});
  // Commands carry no value, so MarkSet marks this one as given.
  command->MarkSet();
  EXPECT_EQ("Command [cmd] requires following missing argument [b]." + std::string(kCheckFailed),
            CheckText({command}));
}

TEST_F(ArgsRelationsChecker, GroupOneArgumentsAreNeverRequired) {
  ArgumentPtr a = Param("a");
  ArgumentPtr optional = Param("optional");
  CreateAndRelationUnit(0, a, optional)->Apply();
  // Applying a group-1 unit moves optional into group 1, which excuses it even though a's And
  // entry requires it.
  CreateRelationUnit(1, optional)->Apply();
  EXPECT_EQ("<no exception>", CheckText({Given(a)}));
}

TEST_F(ArgsRelationsChecker, OrEntryNeedsOneArgumentAndAndEntryNeedsAll) {
  ArgumentPtr a = Param("a");
  ArgumentPtr b = Param("b");
  ArgumentPtr c = Param("c");
  a->GetRelations().Requires.push_back(SArgsRelationEntry{Or, {b, c}});
  EXPECT_EQ(
      "Argument [a] requires one or more following missing arguments [b, c]." + std::string(kCheckFailed),
      CheckText({Given(a)}));
  // a keeps the value set on it by the earlier call, so its requirement is checked again; a given
  // c alone satisfies the Or entry.
  EXPECT_EQ("<no exception>", CheckText({a, Given(c)}));

  ArgumentPtr x = Param("x");
  ArgumentPtr y = Param("y");
  ArgumentPtr z = Param("z");
  x->GetRelations().Requires.push_back(SArgsRelationEntry{And, {y, z}});
  // An And entry needs every member; y is given, so only the missing z is named.
  EXPECT_EQ("Argument [x] requires following missing argument [z]." + std::string(kCheckFailed),
            CheckText({Given(x), Given(y)}));
}

TEST_F(ArgsRelationsChecker, ArgumentExcludedByAGivenOneIsExcused) {
  ArgumentPtr a = Param("a");
  ArgumentPtr b = Param("b");
  ArgumentPtr c = Param("c");
  a->GetRelations().Requires.push_back(SArgsRelationEntry{And, {b, c}});
  c->GetRelations().IncompatibleWith.push_back(SArgsRelationEntry{Or, {b}});
  // c is incompatible with the given b, so a's And requirement does not fail for the missing c.
  EXPECT_EQ("<no exception>", CheckText({Given(a), Given(b)}));
}

TEST_F(ArgsRelationsChecker, TopLevelRequirementHoldsWithOneTopLevelArgumentAndNeverFailsOneOfThem) {
  ArgumentPtr root = Param("root");
  ArgumentPtr first = Param("first");
  ArgumentPtr second = Param("second");
  // root's unit and the group-2 unit over first and second form an And group, so root requires one
  // of first or second.
  CreateAndRelationUnitsGroup(CreateRelationUnit(0, root), CreateRelationUnit(2, first, second))->Apply();
  EXPECT_EQ("Argument [root] requires one or more following missing arguments [first, second]." +
                std::string(kCheckFailed),
            CheckText({Given(root)}));
  EXPECT_EQ("<no exception>", CheckText({root, Given(second)}));

  // An argument of group 2 is not failed by group-2 arguments it requires.
  ArgumentPtr top = Param("top");
  ArgumentPtr other = Param("other");
  CreateTopLevelRelationUnit(top, other)->Apply();
  // The top-level unit makes top and other require each other, but a group-2 argument is not
  // failed for missing group-2 arguments.
  EXPECT_EQ("<no exception>", CheckText({Given(top)}));
}

TEST_F(ArgsRelationsChecker, EveryIncompatibilityIsLookedForBeforeTheFirstRequirement) {
  ArgumentPtr a = Param("a");
  ArgumentPtr b = Param("b");
  ArgumentPtr c = Param("c");
  // a has an unmet requirement, yet the incompatibility between the given b and c is reported
  // first.
  a->GetRelations().Requires.push_back(SArgsRelationEntry{And, {Param("missing")}});
  b->GetRelations().IncompatibleWith.push_back(SArgsRelationEntry{And, {c}});
  EXPECT_EQ("Argument [b] is incompatible with argument [c]." + std::string(kCheckFailed),
            CheckText({Given(a), Given(b), Given(c)}));
}

TEST_F(ArgsRelationsChecker, AvailableArgumentsLeaveOutGivenHiddenExcludedAndUnmatched) {
  auto command = Command("cmd");
  ArgumentPtr given = Param("--given");
  ArgumentPtr hidden = Param("--hidden", "");
  ArgumentPtr excluded = Param("--excluded");
  ArgumentPtr free1 = Param("--Free, -f");
  ArgumentPtr free2 = Param("--other");
  command->AddChild(given, hidden, excluded, free1, free2);
  excluded->GetRelations().IncompatibleWith.push_back(SArgsRelationEntry{Or, {given}});
  command->MarkSet();
  const ArgumentList parsed{command, Given(given)};

  // The command's children are offered in child order, leaving out the given one, the hidden one
  // and the one excluded by a given argument.
  EXPECT_EQ(ArgumentList({free1, free2}), CArgsRelationsChecker::GetAvailableArguments(parsed, ""));
  EXPECT_EQ(ArgumentList({free1}), CArgsRelationsChecker::GetAvailableArguments(parsed, "--FR"));
  // The typed prefix is matched against any of an argument's names, ignoring case: "--FR" matches
  // "--Free", and "-F" matches "-f".
  EXPECT_EQ(ArgumentList({free1}), CArgsRelationsChecker::GetAvailableArguments(parsed, "-F"));
  EXPECT_EQ(ArgumentList(), CArgsRelationsChecker::GetAvailableArguments(parsed, "--x"));
  // No command is in the parsed list here, and nothing is offered.
  EXPECT_EQ(ArgumentList(), CArgsRelationsChecker::GetAvailableArguments({given}, ""));
}

}  // namespace
}  // namespace cliargslib
