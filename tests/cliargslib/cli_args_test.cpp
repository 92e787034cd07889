/*
 * Tests of the parser on the mirror tree fixture. ParseArgs turns words into the list of matched
 * arguments and runs the relation checker, and in completion mode it prints the names that may
 * follow. ProcessArgs runs value checks and the last command's processor. Failures carry chained
 * trace lines, which the constants below spell out so each case states only its own message. Each
 * case builds a fresh tree, because parsing sets values and marks on the tree's arguments. The
 * file also covers adding arguments, the tree's lifetime, argv conversion and the log file path
 * picked from the raw words.
 */
#include "cliargslib/cli_args.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "cliargslib/args_relation.h"
#include "cliargslib/help_argument.h"
#include "mirror_tree.h"
#include "support/what_of.h"

namespace cliargslib {
namespace {

using cli_test::mirror_tree_t;
using Strings = std::vector<std::string>;

// The parse trace line ends every parse failure; for relation failures the checker's line sits
// between the message and it, as the concatenations below show.
const char kParseFailed[] = "\n--tr:CCliArgs::ParseArgs: Failed to parse arguments.";
const char kCheckFailed[] = "\n--tr:CArgsRelationsChecker::Check: Failed to check arguments.";

Strings Words(std::initializer_list<const char*> words) {
  // "P" stands as the program path, which the parser gives to the root argument as its name.
  Strings all{"P"};
  all.insert(all.end(), words.begin(), words.end());
  return all;
}

// Parses and processes the words on the mirror tree; returns the failure text, or "" with the
// processors that ran in `ran`.
std::string ParseAndProcess(mirror_tree_t& tree, const Strings& words) {
  // The recording interaction keeps anything processing prints off the terminal; failure_of yields
  // "<no exception>" when both calls return.
  cli_test::recording_interaction_t ui;
  return cli_test::failure_of([&] { tree.cli.ProcessArgs(tree.cli.ParseArgs(words), ui); });
}

TEST(CliArgs, OnlyTheProgramPathMissesATopLevelCommand) {
  mirror_tree_t tree;
  // With only the program path, the root's need for a top-level command fails, and the message
  // lists every name of each candidate in tree order.
  EXPECT_EQ(
      "Command [P] requires one or more following missing arguments [version, --version, -v, agent-version, "
      "system-info, start-service, stop-service, product-name, install-packages, update-packages, "
      "remove-packages, install-or-update-packages-by-names, check-package-name, help, --help, -h]." +
          std::string(kCheckFailed) + kParseFailed,
      what_of([&] { tree.cli.ParseArgs({"P"}); }));
}

TEST(CliArgs, WordsAreMatchedIgnoringCaseAndValueWordsAreNeverLookedUp) {
  struct Case {
    Strings words;
    std::string error;  // without the parser's trace entry; empty when it runs
    Strings ran;
  };
  // "-V" matches "-v" ignoring case; one option takes a single value word, so "b.pkg" after
  // "a.pkg" is unknown; "--packages=a" is not split at "="; a word with format characters is
  // echoed unchanged.
  const Case cases[] = {
      {Words({"INSTALL-PACKAGES", "--PACKAGES", "a"}), "", {"install-packages {a}"}},
      {Words({"install-packages", "--packages", "a.pkg,b.pkg"}), "", {"install-packages {a.pkg}, {b.pkg}"}},
      {Words({"install-packages"}), "", {"install-packages "}},
      {Words({"-V"}), "", {"version"}},
      {Words({"install-packages", "--PACKAGES"}), "Value for argument [--PACKAGES] is required.", {}},
      {Words({"version", "help"}), "Unknown argument: [help].", {}},
      {Words({"install-packages", "--packages", "a.pkg", "b.pkg"}), "Unknown argument: [b.pkg].", {}},
      {Words({"install-packages", "--name", "x"}), "Unknown argument: [--name].", {}},
      {Words({"install-packages", "--packages=a"}), "Unknown argument: [--packages=a].", {}},
      {Words({"install"}), "Unknown argument: [install].", {}},
      {Words({"%1{}%s"}), "Unknown argument: [%1{}%s].", {}},
  };
  for (const Case& c : cases) {
    // A fresh tree per case, since the previous parse left values and set marks on the arguments.
    mirror_tree_t tree;
    const std::string error = ParseAndProcess(tree, c.words);
    EXPECT_EQ(c.error.empty() ? "<no exception>" : c.error + kParseFailed, error)
        << util::join_list(c.words, true);
    EXPECT_EQ(c.ran, tree.ran) << util::join_list(c.words, true);
  }

  mirror_tree_t tree;
  // "--name" takes the next word as its value even though that word is an option name itself.
  tree.cli.ParseArgs(Words({"check-package-name", "--name", "--packages"}));
  EXPECT_EQ("--packages", tree.name->GetValue());
}

TEST(CliArgs, ParsedListHoldsTheRootThenTheMatchedArgumentsInOrder) {
  mirror_tree_t tree;
  const CCliArgs::ArgumentList parsed =
      tree.cli.ParseArgs(Words({"install-packages", "--packages", "a", "--log-path", "l"}));
  // Four entries: the root named after the program path and marked set, the command, its option
  // and "--log-path", found below install-packages.
  ASSERT_EQ(4u, parsed.size());
  EXPECT_EQ(Strings({"P"}), parsed[0]->GetNames());
  EXPECT_TRUE(parsed[0]->IsSet());
  EXPECT_EQ(tree.installPackages, parsed[1]);
  EXPECT_EQ(tree.installList, parsed[2]);
  EXPECT_EQ(tree.logPath, parsed[3]);
  EXPECT_EQ("l", tree.logPath->GetValue());
}

TEST(CliArgs, RelationsOfSystemInfoAndTheTopLevelAreChecked) {
  struct Case {
    Strings words;
    std::string error;  // the checker's message; empty when it runs
    Strings ran;
  };
  const Case cases[] = {
      {Words({"system-info"}),
       "Command [system-info] requires one or more following missing arguments [--format, help, --help, -h].",
       {}},
      {Words({"system-info", "--format", "ksr", "--help"}),
       "Argument [--format] is incompatible with argument [help, --help, -h].",
       {}},
      {Words({"system-info", "--format", "KSR"}), "", {"system-info"}},
      {Words({"system-info", "help"}), "", {}},
  };
  for (const Case& c : cases) {
    mirror_tree_t tree;
    const std::string error = ParseAndProcess(tree, c.words);
    EXPECT_EQ(c.error.empty() ? "<no exception>" : c.error + kCheckFailed + kParseFailed, error)
        << util::join_list(c.words, true);
    EXPECT_EQ(c.ran, tree.ran) << util::join_list(c.words, true);
  }

  // The help argument is a command: the words after it are looked up below it.
  mirror_tree_t helpFirst;
  EXPECT_EQ("Unknown argument: [--format]." + std::string(kParseFailed),
            ParseAndProcess(helpFirst, Words({"system-info", "--help", "--format", "ksr"})));

  // The help below system-info prints the help of system-info.
  mirror_tree_t tree;
  cli_test::recording_interaction_t ui;
  tree.cli.ProcessArgs(tree.cli.ParseArgs(Words({"system-info", "help"})), ui);
  // The help below system-info asks the interaction for system-info's help instead of running a
  // processor.
  EXPECT_EQ(Strings({"PrintHelp:system-info"}), ui.calls);
  EXPECT_TRUE(tree.ran.empty());
}

TEST(CliArgs, TopLevelCommandsExcludeEachOther) {
  // Parsing cannot name two top-level commands; set by hand, the first one in the list is reported.
  mirror_tree_t tree;
  // MarkSet sets agent-version without parsing, so together with the parsed "version" two
  // top-level commands are set, and version is the one reported first.
  tree.agentVersion->MarkSet();
  EXPECT_EQ("Argument [version, --version, -v] is incompatible with argument [agent-version]." +
                std::string(kCheckFailed) + kParseFailed,
            what_of([&] { tree.cli.ParseArgs(Words({"version"})); }));
}

TEST(CliArgs, GlobalArgumentsAreFoundBelowTheirLevel) {
  struct Case {
    Strings words;
    std::string error;
  };
  const Case cases[] = {
      {Words({"install-packages", "--packages", "a", "--log-path", "/tmp"}), ""},
      {Words({"--log-name", "a", "install-packages", "--log-path", "p", "--log-path", "q"}), ""},
      {Words({"version", "--LOG-NAME", "n"}), ""},
      {Words({"install-packages", "--log-path", "p", "--log-path", "q"}), "Unknown argument: [--log-path]."},
      {Words({"--log-path", "p", "--log-path", "q", "version"}), ""},
  };
  for (const Case& c : cases) {
    mirror_tree_t tree;
    EXPECT_EQ(c.error.empty() ? "<no exception>" : c.error + kParseFailed,
              cli_test::failure_of([&] { tree.cli.ParseArgs(c.words); }))
        << util::join_list(c.words, true);
  }

  mirror_tree_t tree;
  tree.cli.ParseArgs(Words({"--log-name", "a", "install-packages", "--log-path", "p", "--log-path", "q"}));
  // A repeated option keeps its last value.
  EXPECT_EQ("q", tree.logPath->GetValue());
  EXPECT_EQ("a", tree.logName->GetValue());
}

TEST(CliArgs, ProcessRunsEveryValueCheckThenOnlyTheLastCommand) {
  mirror_tree_t tree;
  Strings checks;
  tree.installList->AddValueCheck([&checks](IUserInteraction&) { checks.push_back("--packages"); });
  tree.logPath->AddValueCheck([&checks](IUserInteraction&) { checks.push_back("--log-path"); });
  tree.version->AddValueCheck([&checks](IUserInteraction&) { checks.push_back("version"); });
  const CCliArgs::ArgumentList parsed =
      tree.cli.ParseArgs(Words({"--log-path", "p", "install-packages", "--packages", "a"}));
  cli_test::recording_interaction_t ui;
  tree.cli.ProcessArgs(parsed, ui);
  // Checks ran for the parsed arguments in word order; version was not parsed, so its check did
  // not run.
  EXPECT_EQ(Strings({"--log-path", "--packages"}), checks);
  // Only the last command's processor ran.
  EXPECT_EQ(Strings({"install-packages {a}"}), tree.ran);
}

TEST(CliArgs, ProcessFailuresNameTheLastCommand) {
  mirror_tree_t tree;
  tree.installList->AddValueCheck([](IUserInteraction&) { throw std::runtime_error("no such file"); });
  // A failing check stops processing before the processor; the trace names the last command.
  EXPECT_EQ(
      "no such file\n--tr:AArgument [--packages]: Check failed.\n--tr:CCliArgs: Failed to process argument "
      "[install-packages].",
      ParseAndProcess(tree, Words({"install-packages", "--packages", "a"})));
  EXPECT_TRUE(tree.ran.empty());

  CCliArgs bare("P", "", false);
  auto noProcessor = boost::make_shared<CArgCommand>("bare", "Bare");
  bare.AddArgument(noProcessor);
  cli_test::recording_interaction_t ui;
  EXPECT_EQ(
      "Command processor is not set.\n--tr:CArgCommand: Failed to process command [bare].\n--tr:CCliArgs: "
      "Failed "
      "to process argument [bare].",
      what_of([&] {
        // A command without a processor parses, and fails only when processed.
        bare.ProcessArgs(bare.ParseArgs({"P", "bare"}), ui);
      }));
}

TEST(CliArgs, ProcessWithoutASetCommandDoesNothing) {
  mirror_tree_t tree;
  cli_test::recording_interaction_t ui;
  // With no parsing, version is not set; a non-command and an empty list are also no-ops, and the
  // interaction is not touched.
  tree.cli.ProcessArgs({tree.version}, ui);
  tree.cli.ProcessArgs({tree.logPath}, ui);
  tree.cli.ProcessArgs({}, ui);
  EXPECT_TRUE(tree.ran.empty());
  EXPECT_TRUE(ui.calls.empty());
}

TEST(CliArgs, AddArgumentRefusesNullAndAdoptedArguments) {
  mirror_tree_t tree;
  EXPECT_EQ("Argument pointer is null.\n--tr:CmdInteractive: Failed to add argument.",
            what_of([&] { tree.cli.AddArgument(boost::shared_ptr<AArgument>()); }));
  // format already has system-info as parent, so adding it below the root is refused; the chain
  // shows the refusal passing through the root's AddChild.
  EXPECT_EQ(
      "Argument [{--format}] already have parent [{system-info}].\n--tr:AArgument [--format]: Failed to set "
      "parent.\n--tr:CArgCommand: Failed to add child to argument [P].\n--tr:CmdInteractive: Failed to add "
      "argument.",
      what_of([&] { tree.cli.AddArgument(tree.format); }));
}

TEST(CliArgs, TreeIsFreedWithTheParser) {
  boost::weak_ptr<AArgument> command;
  boost::weak_ptr<AArgument> option;
  {
    CCliArgs cli("P", "", false);
    auto c = boost::make_shared<CArgCommand>("c", "C");
    auto o = boost::make_shared<CArgParam<std::string>>("--o", "O");
    auto help = CreateHelpArgument();
    c->AddChild(o).AddChild(help);
    CreateRelationGroup(c, o, help)->Apply();
    c->SetCommandProcessor([](IUserInteraction&) {});
    cli.AddArgument(c);
    cli.ParseArgs({"P", "c", "--o", "x"});
    // Weak pointers watch the command and option without keeping them alive; both must be gone
    // once the parser leaves scope, even after a relation group and a parse.
    command = c;
    option = o;
  }
  EXPECT_TRUE(command.expired());
  EXPECT_TRUE(option.expired());
}

TEST(CliArgs, ArgvBecomesAVectorOfWords) {
  char program[] = "/opt/oskel/oskelinstaller";
  char command[] = "version";
  char empty[] = "";
  char* argv[] = {program, command, empty, nullptr};
  // The count excludes the nullptr terminator, and an empty word is kept.
  EXPECT_EQ(Strings({"/opt/oskel/oskelinstaller", "version", ""}), ArgvToVector(3, argv));
  EXPECT_TRUE(ArgvToVector(0, argv).empty());
  // A negative count throws.
  EXPECT_NE("<no exception>", what_of([&] { ArgvToVector(-1, argv); }));
}

TEST(CliArgs, LogFilePathIsPickedFromTheRawWords) {
  struct Case {
    Strings words;
    std::string expected;
  };
  const Case cases[] = {
      {{"P"}, "/var/log/oskel/oskelinstaller.log"},
      {{}, "/var/log/oskel/oskelinstaller.log"},
      {{"P", "version", "--log-path"}, "/var/log/oskel/oskelinstaller.log"},
      {{"P", "--LOG-PATH", "x"}, "x/oskelinstaller.log"},
      {{"P", "--log-path", "a", "--log-path", "b"}, "b/oskelinstaller.log"},
      {{"P", "--log-name", "--log-path", "x"}, "x/--log-path"},
      {{"P", "install-packages", "--log-name", "n.log", "--log-path", "/l/"}, "/l/n.log"},
      {{"--log-path", "p0"}, "p0/oskelinstaller.log"},
      {{"P", "--log-path", ""}, "/var/log/oskel/oskelinstaller.log"},
      {{"P", "--log-name", ""}, "/var/log/oskel/oskelinstaller.log"},
      {{"P", "--log-path", "a", "--log-path", ""}, "/var/log/oskel/oskelinstaller.log"},
      {{"P", "--log-name", "a", "--log-name", "", "--log-path", "", "--log-path", "b"},
       "b/oskelinstaller.log"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected,
              GetLogFilePath(c.words, "--log-path", "--log-name", "/var/log/oskel", "oskelinstaller.log"))
        << util::join_list(c.words, true);
  }
  // Option texts are compared as given: only lower-case ones can match.
  EXPECT_EQ("d/n", GetLogFilePath({"P", "--LOG-PATH", "x"}, "--Log-Path", "", "d", "n"));
  EXPECT_EQ("Default log path cannot be empty.",
            what_of([] { GetLogFilePath({"P"}, "--log-path", "--log-name", "", "oskelinstaller.log"); }));
  EXPECT_EQ("Default log name cannot be empty.",
            what_of([] { GetLogFilePath({"P"}, "--log-path", "--log-name", "/var/log/oskel", ""); }));
  // With every text empty, the path is checked before the name.
  EXPECT_EQ("Default log path cannot be empty.", what_of([] { GetLogFilePath({"P"}, "", "", "", ""); }));
}

TEST(CliArgs, CompletionPrintsTheNamesThatMayFollow) {
  struct Case {
    Strings words;
    std::string printed;
    std::size_t parsed;
  };
  const Case cases[] = {
      {Words({"install-packages", "--pack"}), "--packages\n", 2},
      {Words({"\"install-packages\"", "--PACK"}), "--packages\n", 2},
      {Words({"system-info", "--f"}), "--format\n", 2},
      {Words({"check-package-name", "--name", "ab"}), "help\n--help\n-h\n", 3},
      {Words({"check-package-name", "--name"}), "", 0},
      {Words({"ver"}), "version\n", 1},
  };
  for (const Case& c : cases) {
    mirror_tree_t tree("P", true);
    CCliArgs::ArgumentList parsed;
    std::string error;
    // The capture opens before parsing so completion output is caught, and it ends with Text()
    // before the assertions run.
    cli_test::fd_capture_t out(STDOUT_FILENO);
    error = cli_test::failure_of([&] { parsed = tree.cli.ParseArgs(c.words); });
    const std::string printed = out.Text();
    EXPECT_EQ("<no exception>", error) << util::join_list(c.words, true);
    EXPECT_EQ(c.printed, printed) << util::join_list(c.words, true);
    EXPECT_EQ(c.parsed, parsed.size()) << util::join_list(c.words, true);
  }
}

TEST(CliArgs, CompletionOffersTheResolversValuesEscaped) {
  mirror_tree_t tree("P", true);
  tree.name->SetValueResolver([](const std::string&) { return Strings{"a b", "x=1"}; });
  // The list is seeded so the test proves ParseArgs replaces it with an empty one.
  CCliArgs::ArgumentList parsed{tree.version};
  cli_test::fd_capture_t out(STDOUT_FILENO);
  parsed = tree.cli.ParseArgs(Words({"check-package-name", "--name", "x"}));
  const std::string printed = out.Text();
  // The resolver's values are printed whatever was typed, with the blank and the "=" escaped by a
  // backslash.
  EXPECT_EQ("a\\ b\nx\\=1\n", printed);
  EXPECT_TRUE(parsed.empty());
}

}  // namespace
}  // namespace cliargslib
