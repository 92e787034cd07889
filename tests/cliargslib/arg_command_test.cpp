/*
 * Tests CArgCommand: SetValue and MarkSet both mark the command as given, whatever the text.
 * AddChild appends children in order and gives each a weak link back to its command, but only when
 * the command is held by a shared_ptr. A child whose parent is still alive is refused by a second
 * parent, and Process hands the interaction to the stored processor. Failures surface as exception
 * text whose "--tr:" lines name the refusing class and the command.
 */
#include "cliargslib/arg_command.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "cliargslib/arg_param.h"
#include "support/what_of.h"

namespace cliargslib {
namespace {

using ArgumentPtr = boost::shared_ptr<AArgument>;

TEST(ArgCommand, SetValueMarksTheCommandWhateverTheText) {
  CArgCommand command("c", "Command");
  // The text is discarded; a command records only that it was given.
  command.SetValue("ignored");
  EXPECT_TRUE(command.IsSet());
  EXPECT_TRUE(command.GetValue());
  command.MarkSet();
  EXPECT_TRUE(command.IsSet());
  EXPECT_TRUE(command.GetValue());
}

TEST(ArgCommand, ChildrenKeepTheirOrderAndPointBackToTheirCommand) {
  auto command = boost::make_shared<CArgCommand>("c", "Command");
  auto a = boost::make_shared<CArgParam<std::string>>("--a", "A");
  auto b = boost::make_shared<CArgCommand>("b", "B");
  // AddChild returns the command itself, so calls chain; the parent link is weak, which is why
  // each check goes through lock().
  command->AddChild(a).AddChild(b);
  EXPECT_EQ(std::vector<ArgumentPtr>({a, b}), command->GetChildren());
  EXPECT_EQ(command, a->GetParent().lock());
  EXPECT_EQ(command, b->GetParent().lock());
}

TEST(ArgCommand, ChildOfALivingCommandCannotBeAddedToASecondOne) {
  auto c2 = boost::make_shared<CArgCommand>("c2", "Second");
  auto h = boost::make_shared<CArgCommand>("h, --h", "Child");
  {
    auto c1 = boost::make_shared<CArgCommand>("c1", "First");
    c1->AddChild(h);
    // The refusal comes from the child's parent setter, and the command wraps it with its own
    // name, giving three message lines.
    EXPECT_EQ(
        "Argument [{h}, {--h}] already have parent [{c1}].\n"
        "--tr:AArgument [h, --h]: Failed to set parent.\n"
        "--tr:CArgCommand: Failed to add child to argument [c2].",
        what_of([&] { c2->AddChild(h); }));
    // Appended before the parent was refused: the child is in both lists, its parent stays c1.
    EXPECT_EQ(std::vector<ArgumentPtr>({h}), c1->GetChildren());
    // AddChild appends before it sets the parent, so the refused child stays in c2's list even
    // though the call threw.
    EXPECT_EQ(std::vector<ArgumentPtr>({h}), c2->GetChildren());
    EXPECT_EQ(c1, h->GetParent().lock());
    // The same parent again is refused too.
    EXPECT_EQ(
        "Argument [{h}, {--h}] already have parent [{c1}].\n"
        "--tr:AArgument [h, --h]: Failed to set parent.\n"
        "--tr:CArgCommand: Failed to add child to argument [c1].",
        what_of([&] { c1->AddChild(h); }));
  }
  // Once the first parent is gone the child can be adopted.
  auto c3 = boost::make_shared<CArgCommand>("c3", "Third");
  // The parent link is weak, so leaving the block destroys c1 and expires it; an expired link no
  // longer blocks adoption by c3.
  c3->AddChild(h);
  EXPECT_EQ(c3, h->GetParent().lock());
}

TEST(ArgCommand, CommandOnTheStackGivesItsChildrenNoParent) {
  CArgCommand command("stack", "On the stack");
  auto child = boost::make_shared<CArgParam<std::string>>("--a", "A");
  command.AddChild(child);
  EXPECT_EQ(1u, command.GetChildren().size());
  // A command on the stack has no shared_ptr to point back with, so the child's parent stays
  // empty.
  EXPECT_FALSE(child->GetParent().lock());
  // So the child can still get a real parent afterwards.
  auto held = boost::make_shared<CArgCommand>("held", "Held");
  held->AddChild(child);
  EXPECT_EQ(held, child->GetParent().lock());
}

TEST(ArgCommand, SeveralChildrenStopAtTheFirstFailure) {
  auto command = boost::make_shared<CArgCommand>("multi", "Multi");
  std::vector<ArgumentPtr> children;
  for (int i = 0; i < 9; ++i) {
    children.push_back(boost::make_shared<CArgParam<std::string>>("--p" + std::to_string(i), "P"));
  }
  ArgumentPtr missing;
  EXPECT_EQ("Child pointer is null.\n--tr:CArgCommand: Failed to add child to argument [multi].",
            what_of([&] {
              // The variadic AddChild adds in order and stops at the null fifth argument: children
              // 0 to 3 are attached, and children 5 to 8 are never reached.
              command->AddChild(children[0], children[1], children[2], children[3], missing, children[5],
                                children[6], children[7], children[8]);
            }));
  EXPECT_EQ(std::vector<ArgumentPtr>(children.begin(), children.begin() + 4), command->GetChildren());
  EXPECT_FALSE(children[5]->GetParent().lock());
}

TEST(ArgCommand, ProcessRunsTheProcessorWithTheInteraction) {
  cli_test::recording_interaction_t ui;
  CArgCommand command("x", "X");
  command.SetCommandProcessor([](IUserInteraction& u) { u.Print("ran"); });
  command.Process(ui);
  EXPECT_EQ(std::vector<std::string>({"WriteOut:ran"}), ui.calls);
}

TEST(ArgCommand, ProcessFailuresCarryTheCommandsNames) {
  cli_test::recording_interaction_t ui;
  CArgCommand never("x", "X");
  EXPECT_EQ("Command processor is not set.\n--tr:CArgCommand: Failed to process command [x].",
            what_of([&] { never.Process(ui); }));

  CArgCommand emptied("x, --x", "X");
  emptied.SetCommandProcessor([](IUserInteraction&) {});
  // Setting an empty Processor clears the earlier one, so Process reports it as unset, just as if
  // it had never been set.
  emptied.SetCommandProcessor(CArgCommand::Processor());
  EXPECT_EQ("Command processor is not set.\n--tr:CArgCommand: Failed to process command [x, --x].",
            what_of([&] { emptied.Process(ui); }));

  CArgCommand throwing("x", "X");
  throwing.SetCommandProcessor([](IUserInteraction&) { throw std::runtime_error("boom"); });
  // A processor's own exception keeps its message as the first line, and the command's trace line
  // is appended after it.
  EXPECT_EQ("boom\n--tr:CArgCommand: Failed to process command [x].", what_of([&] { throwing.Process(ui); }));
}

}  // namespace
}  // namespace cliargslib
