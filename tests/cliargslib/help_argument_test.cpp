/*
 * Checks the help command made by CreateHelpArgument. It prints its parent command's help only
 * once it has been given. It fails when it has no parent or the parent has already been freed.
 * Ownership runs from parent to help only: the help never keeps its parent alive. The file also
 * checks FindLastCommand and the shell-word helpers, which unquote a word, escape a word and list
 * the characters that need escaping.
 */
#include "cliargslib/help_argument.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <string>
#include <vector>

#include "cli_test_support.h"
#include "cliargslib/arg_param.h"
#include "support/what_of.h"

namespace cliargslib {
namespace {

using Strings = std::vector<std::string>;

TEST(HelpArgument, EachCallGivesANewHelpCommand) {
  boost::shared_ptr<CArgCommand> first = CreateHelpArgument();
  boost::shared_ptr<CArgCommand> second = CreateHelpArgument();
  // Each call returns a distinct object. Every one carries the same three names, description and
  // command type, an empty value help and no children.
  EXPECT_NE(first, second);
  for (const auto& help : {first, second}) {
    EXPECT_EQ(Strings({"help", "--help", "-h"}), help->GetNames());
    EXPECT_EQ("Short help", help->GetDescription());
    EXPECT_EQ(ECommand, help->GetValueType());
    EXPECT_EQ("", help->GetValueHelpText());
    EXPECT_TRUE(help->GetChildren().empty());
    EXPECT_FALSE(help->IsSet());
  }
}

TEST(HelpArgument, PrintsTheHelpOfItsParentOnlyWhenGiven) {
  auto command = boost::make_shared<CArgCommand>("install-packages", "Install listed packages");
  boost::shared_ptr<CArgCommand> help = CreateHelpArgument();
  command->AddChild(help);

  cli_test::recording_interaction_t ui;
  // Until MarkSet is called, Process does nothing with the interaction.
  help->Process(ui);
  EXPECT_TRUE(ui.calls.empty());

  help->MarkSet();
  help->Process(ui);
  // Once set, the help is printed for the parent, which is identified by its first name.
  EXPECT_EQ(Strings({"PrintHelp:install-packages"}), ui.calls);
}

TEST(HelpArgument, HelpWithoutParentFailsWhenGiven) {
  cli_test::recording_interaction_t ui;
  boost::shared_ptr<CArgCommand> help = CreateHelpArgument();
  help->MarkSet();
  const std::string expected =
      "Failed to get parent for help argument [help, --help, -h].\n"
      "--tr:CArgCommand: Failed to process command [help, --help, -h].";
  EXPECT_EQ(expected, what_of([&] { help->Process(ui); }));

  // A parent that no longer exists counts as none.
  {
    auto command = boost::make_shared<CArgCommand>("gone", "Gone");
    // Inside the block the command is the help's only parent. When the command goes at the block's
    // end, the help is left without one, and Process fails with the same message as before.
    command->AddChild(help);
  }
  EXPECT_EQ(expected, what_of([&] { help->Process(ui); }));
  EXPECT_TRUE(ui.calls.empty());
}

TEST(HelpArgument, HelpArgumentIsFreedWithItsLastOwner) {
  boost::weak_ptr<CArgCommand> watched;
  {
    auto command = boost::make_shared<CArgCommand>("c", "C");
    boost::shared_ptr<CArgCommand> help = CreateHelpArgument();
    command->AddChild(help);
    // A weak pointer does not keep the help alive, so expiry shows the command held the last
    // strong reference. It also shows the help held none back to the command.
    watched = help;
  }
  EXPECT_TRUE(watched.expired());
}

TEST(HelpArgument, FindLastCommandWalksFromTheEnd) {
  auto root = boost::make_shared<CArgCommand>("P", "ROOT");
  auto install = boost::make_shared<CArgCommand>("install-packages", "Install");
  auto packages = boost::make_shared<CArgParamEnum<std::string>>("--packages", "List");
  // The scan runs from the end of the list. The trailing parameter is skipped and the nearest
  // command is returned. A list with no command, or an empty list, gives an empty pointer.
  EXPECT_EQ(install, FindLastCommand({root, install, packages}));
  EXPECT_EQ(root, FindLastCommand({root, packages}));
  EXPECT_FALSE(FindLastCommand({packages}));
  EXPECT_FALSE(FindLastCommand({}));
}

TEST(HelpArgument, ShellWordsAreUnquoted) {
  struct Case {
    std::string word;
    std::string expected;
  };
  // Matching quotes are removed and their content kept, so "''x''" gives "x". An unmatched quote
  // stays literal, unless it is the whole word. Outside quotes a backslash escapes the next
  // character, so "\'a'" gives "'a'", and a trailing backslash is dropped. Inside single quotes a
  // backslash is kept, and each quote kind is literal inside the other.
  const Case cases[] = {
      {"'a b'", "a b"},   {"\"a b\"", "a b"}, {"''x''", "x"},     {"'a", "'a"},
      {"a'", "a'"},       {"'", ""},          {"\"", ""},         {"a\\ b", "a b"},
      {"a\\\\", "a\\"},   {"a\\", "a"},       {"'a\\b'", "a\\b"}, {"\"a'b\"", "a'b"},
      {"'a\"b'", "a\"b"}, {"", ""},           {"plain", "plain"}, {"\\'a'", "'a'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, GetUnquotedShellWord(c.word)) << "[" << c.word << "]";
    std::string inPlace = c.word;
    // The in-place form must give exactly the same result as GetUnquotedShellWord.
    UnquoteShellWord(inPlace);
    EXPECT_EQ(c.expected, inPlace) << "[" << c.word << "]";
  }
}

TEST(HelpArgument, ShellWordsAreEscaped) {
  struct Case {
    std::string word;
    std::string expected;
  };
  // Each special character gets a backslash in front, so "x=1,y" becomes "x\=1\,y". Characters
  // such as '-', '_' and '.' pass unchanged, and an empty word stays empty.
  const Case cases[] = {
      {"x=1,y", "x\\=1\\,y"},
      {"\\", "\\\\"},
      {"a b", "a\\ b"},
      {"plain-word_1.2", "plain-word_1.2"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, GetEscapedShellWord(c.word)) << "[" << c.word << "]";
  }

  const std::string special = GetShellSpecialChars();
  // Both the set and the count of 23 are fixed here. Each character escaped alone must become a
  // backslash followed by itself.
  ASSERT_EQ(std::string(" (){}|&;<>$`\"?'[]#~=%,\\"), special);
  ASSERT_EQ(23u, special.size());
  for (char c : special) {
    std::string word(1, c);
    EscapeShellWord(word);
    EXPECT_EQ(std::string("\\") + c, word) << "[" << c << "]";
  }
}

}  // namespace
}  // namespace cliargslib
