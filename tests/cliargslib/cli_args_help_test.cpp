/*
 * Tests of help output: texts printed for the root and for commands are compared with golden files
 * from the test data directory, each call running with standard output captured at the descriptor
 * level. The tests check that help printed directly and help reached through the help argument are
 * identical, what is left out when nothing can be shown, which arguments may have help, and how
 * help items are aligned.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "cli_test_support.h"
#include "cliargslib/cli_args.h"
#include "cliargslib/std_user_interaction.h"
#include "mirror_tree.h"
#include "support/read_file.h"
#include "support/what_of.h"

namespace cliargslib {
namespace {

using cli_test::fd_capture_t;
using cli_test::mirror_tree_t;

std::string Golden(const std::string& name) {
  // The directory is fixed at build time; a missing file reads as empty, which is why each caller
  // asserts non-empty first, or two empty texts would compare equal.
  return read_file(std::string(OSKEL_TEST_DATA_DIR) + "/" + name);
}

template <class Call>
std::string Printed(Call call) {
  // Capturing descriptor 1 rather than std::cout also catches output written by C stdio; Text()
  // ends the capture, so assertions made by the caller afterwards are not swallowed.
  fd_capture_t out(STDOUT_FILENO);
  call();
  return out.Text();
}

TEST(CliArgsHelp, RootHelpListsCommandsThenTheGlobalOptionsOnce) {
  mirror_tree_t tree;
  const std::string expected = Golden("root_help.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected, Printed([&] { tree.cli.PrintUsage(); }));
  // The root's help argument prints the same.
  EXPECT_EQ(expected, Printed([&] {
              CStdUserInteraction ui(tree.cli);
              tree.cli.ProcessArgs(tree.cli.ParseArgs({"P", "--help"}), ui);
            }));
}

TEST(CliArgsHelp, CommandHelpAddsTheRootsGlobalOptions) {
  mirror_tree_t tree;
  const std::string expected = Golden("install_packages_help.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected, Printed([&] { tree.cli.PrintHelp(tree.installPackages); }));
  EXPECT_EQ(expected, Printed([&] {
              CStdUserInteraction ui(tree.cli);
              tree.cli.ProcessArgs(tree.cli.ParseArgs({"P", "install-packages", "help"}), ui);
              // Success runs inside the capture, so the comparison also proves it adds nothing to
              // standard output.
              ui.Success();
            }));
}

TEST(CliArgsHelp, OptionsWithoutCommandsStartOnALineOfTheirOwn) {
  CCliArgs cli("tool", "", false);
  auto command = boost::make_shared<CArgCommand>("only-options", "Only options");
  // The child with an empty description and the command built from a name alone are the ones the
  // golden file is expected to leave out.
  command->AddChild(boost::make_shared<CArgParam<std::string>>("--x, -x", "X value"))
      .AddChild(boost::make_shared<CArgParam<std::string>>("--hidden", ""))
      .AddChild(boost::make_shared<CArgCommand>("hidden-command"));
  cli.AddArgument(command);
  auto global = boost::make_shared<CArgParam<std::string>>("--global", "Global option");
  global->SetGlobal(true);
  cli.AddArgument(global);
  EXPECT_EQ(Golden("options_only_help.txt"), Printed([&] { cli.PrintHelp(command); }));
}

TEST(CliArgsHelp, CommandWithNothingShownPrintsTheUsageLineOnly) {
  CCliArgs cli("tool", "Banner", false);
  auto command = boost::make_shared<CArgCommand>("bare", "Bare");
  command->AddChild(boost::make_shared<CArgParam<std::string>>("--hidden", ""));
  cli.AddArgument(command);
  // Only the banner, a blank line and the usage line appear, because the sole child has an empty
  // description.
  EXPECT_EQ("Banner\n\n  Usage: tool bare\n", Printed([&] { cli.PrintHelp(command); }));

  // Below a command whose ancestors are gone, the path starts at the highest one still alive.
  auto middle = boost::make_shared<CArgCommand>("middle", "Middle");
  auto leaf = boost::make_shared<CArgCommand>("leaf", "Leaf");
  {
    auto top = boost::make_shared<CArgCommand>("top", "Top");
    top->AddChild(middle);
    middle->AddChild(leaf);
  }
  // Neither "top" nor the program name "tool" appears in the usage line.
  EXPECT_EQ("Banner\n\n  Usage: middle leaf\n", Printed([&] { cli.PrintHelp(leaf); }));
}

TEST(CliArgsHelp, OnlyCommandsHaveHelp) {
  mirror_tree_t tree;
  std::string printed;
  std::string error;
  // The failing call runs inside the capture, which proves nothing was printed before the throw.
  printed = Printed([&] { error = what_of([&] { tree.cli.PrintHelp(tree.format); }); });
  EXPECT_EQ("Argument is not CommandArgument, only CommandArguments can have childs.\nFailed to print help.",
            error);
  EXPECT_EQ("", printed);
  EXPECT_EQ("Argument is nullptr.\nFailed to print help.",
            what_of([&] { tree.cli.PrintHelp(boost::shared_ptr<AArgument>()); }));
}

TEST(CliArgsHelp, HelpItemsAlignTheirDashes) {
  CCliArgs cli("tool", "", false);
  // With name width 3 and gap 3, "a" is padded to 3 and then gets 3 more blanks, which is "a" plus
  // 5 blanks, so both dashes line up.
  EXPECT_EQ("  a     - first\n  bbb   - second\n",
            cli.FormatHelpItems({{"a", "first"}, {"bbb", "second"}}, 3, 3));
  // Percent signs pass through untouched, so the texts are not used as a format string; the width
  // of 2 is below the 5-character name, so nothing is padded, and a gap of 0 puts the dash right
  // after it.
  EXPECT_EQ("  %1 %2- 100%\n", cli.FormatHelpItems({{"%1 %2", "100%"}}, 2, 0));
  EXPECT_EQ("", cli.FormatHelpItems({}, 10, 3));
}

}  // namespace
}  // namespace cliargslib
