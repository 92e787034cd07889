// The console dialog and the environment-hook dialog, and the ask operations of the console
// interface that combine them.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "cliargslib/console_config_dialog.h"
#include "cliargslib/env_hook_dialog.h"
#include "support/allocation_watch.h"
#include "support/what_of.h"

namespace cliargslib {
namespace {

using cli_test::env_scope_t;
using cli_test::fd_capture_t;
using cli_test::scripted_dialog_t;
using cli_test::stdin_feed_t;
using Strings = std::vector<std::string>;

// CEnvHookDialog reads these variable names. When one is present, its value answers the matching
// kind of question and the wrapped dialog is not asked.
const char kYesNo[] = "OSKEL_ANSWER_FOR_YES_NO_QUESTION";
const char kText[] = "OSKEL_ANSWER_FOR_TEXT_QUESTION";
const char kSecret[] = "OSKEL_ANSWER_FOR_SECRET_QUESTION";
// Both the hook tests and the interaction tests compare this refusal message before the trace
// entries that follow it.
const char kInvalidAnswer[] =
    "Invalid answer, \xE2\x80\x98yes\xE2\x80\x99 or \xE2\x80\x98no\xE2\x80\x99 is expected.";

// No answer variable set, whatever the environment of the test run holds.
struct NoAnswerVariables {
  // A null value takes the variable out of the environment for the member's lifetime. This lets a
  // test start without answers, even if the run's environment sets some.
  env_scope_t yesNo{kYesNo, nullptr};
  env_scope_t text{kText, nullptr};
  env_scope_t secret{kSecret, nullptr};
};

// The wrapped scripted dialog's call list staying empty shows that the variable alone gave the
// answer.
TEST(EnvHookDialog, YesNoAnswerFromTheEnvironmentIgnoresLetterCase) {
  NoAnswerVariables clean;
  struct Case {
    const char* value;
    bool expected;
  };
  // "YES" and "yes" give true; "No" and "nO" give false.
  for (const Case& c : {Case{"YES", true}, Case{"yes", true}, Case{"No", false}, Case{"nO", false}}) {
    env_scope_t answer(kYesNo, c.value);
    auto dialog = boost::make_shared<scripted_dialog_t>();
    CEnvHookDialog hook(dialog);
    EXPECT_EQ(c.expected, hook.AskYesNo("Q")) << c.value;
    EXPECT_TRUE(dialog->calls.empty()) << c.value;
  }
}

TEST(EnvHookDialog, OtherYesNoAnswersAreRefused) {
  NoAnswerVariables clean;
  // A trailing space, a single letter, an empty value and a synonym are all refused. So a variable
  // that is set but empty does not fall back to the wrapped dialog, and the refusal carries the
  // hook's trace entry.
  for (const char* value : {"yes ", "y", "", "true"}) {
    env_scope_t answer(kYesNo, value);
    auto dialog = boost::make_shared<scripted_dialog_t>();
    CEnvHookDialog hook(dialog);
    EXPECT_EQ(std::string(kInvalidAnswer) + "\n--tr:CEnvHookDialog: Failed to ask yes/no question",
              what_of([&] { hook.AskYesNo("Q"); }))
        << "[" << value << "]";
    EXPECT_TRUE(dialog->calls.empty());
  }
}

TEST(EnvHookDialog, TextAndSecretAnswersAreTakenAsTheyAreEvenEmpty) {
  NoAnswerVariables clean;
  // Text and secret answers are returned as they are: an empty text is a valid answer, and the
  // spaces around the secret are kept.
  env_scope_t text(kText, "");
  env_scope_t secret(kSecret, " s3cret ");
  auto dialog = boost::make_shared<scripted_dialog_t>();
  CEnvHookDialog hook(dialog);
  EXPECT_EQ("", hook.AskText("Name?"));
  EXPECT_EQ(" s3cret ", hook.AskSecret("Password?"));
  EXPECT_TRUE(dialog->calls.empty());
}

TEST(EnvHookDialog, WithoutVariablesTheWrappedDialogIsAskedAndTold) {
  NoAnswerVariables clean;
  auto dialog = boost::make_shared<scripted_dialog_t>();
  // The scripted answer is set to false, so the AskYesNo result proves it came from the wrapped
  // dialog.
  dialog->yes = false;
  CEnvHookDialog hook(dialog);
  EXPECT_EQ("dialog secret", hook.AskSecret("S?"));
  EXPECT_EQ("dialog text", hook.AskText("T?"));
  EXPECT_FALSE(hook.AskYesNo("Y?"));
  hook.Info("i");
  hook.Warning("w");
  hook.Error("e");
  // Every ask and message is forwarded once, in call order, with its question or text attached.
  EXPECT_EQ(Strings({"AskSecret:S?", "AskText:T?", "AskYesNo:Y?", "Info:i", "Warning:w", "Error:e"}),
            dialog->calls);
}

// Only the three ask operations throw; the message operations stay those of scripted_dialog_t.
class FailingDialog : public scripted_dialog_t {
 public:
  std::string AskSecret(const std::string&) override { throw std::runtime_error("no terminal"); }
  std::string AskText(const std::string&) override { throw std::runtime_error("no terminal"); }
  bool AskYesNo(const std::string&) override { throw std::runtime_error("no terminal"); }
};

TEST(EnvHookDialog, FailuresOfTheWrappedDialogGetTheHooksTraceEntry) {
  NoAnswerVariables clean;
  CEnvHookDialog hook(boost::make_shared<FailingDialog>());
  // Each ask kind adds a different hook trace line after a newline, below the wrapped dialog's
  // message.
  EXPECT_EQ("no terminal\n--tr:CEnvHookDialog: Failed to ask secret question to pnm",
            what_of([&] { hook.AskSecret("S?"); }));
  EXPECT_EQ("no terminal\n--tr:CEnvHookDialog: Failed to ask question to pnm",
            what_of([&] { hook.AskText("T?"); }));
  EXPECT_EQ("no terminal\n--tr:CEnvHookDialog: Failed to ask yes/no question",
            what_of([&] { hook.AskYesNo("Y?"); }));
}

TEST(UserInteractionQuestions, AskOperationsGoThroughTheHookAndAddTheirEntry) {
  NoAnswerVariables clean;
  cli_test::recording_interaction_t ui;
  // recording_interaction_t creates a fresh config dialog for every ask, which is why the four
  // asks count four CreateConfigDialog calls.
  EXPECT_EQ("dialog text", ui.AskText("T?"));
  EXPECT_TRUE(ui.AskYesNo("Y?"));
  EXPECT_EQ("dialog secret", ui.AskSecret("S?"));
  // AskPassword reaches the dialog as AskSecret, carrying its own question.
  EXPECT_EQ("dialog secret", ui.AskPassword("P?", false));
  EXPECT_EQ(Strings({"AskText:T?", "AskYesNo:Y?", "AskSecret:S?", "AskSecret:P?"}), ui.dialog->calls);
  EXPECT_EQ(4, std::count(ui.calls.begin(), ui.calls.end(), "CreateConfigDialog"));

  // The variable is set only after the four calls, so they still reached the dialog. Now an
  // invalid answer collects the hook's trace entry first and the interaction's second.
  env_scope_t answer(kYesNo, "yes ");
  EXPECT_EQ(std::string(kInvalidAnswer) +
                "\n--tr:CEnvHookDialog: Failed to ask yes/no question"
                "\n--tr:IUserInteraction: Failed to ask YesNo question.",
            what_of([&] { ui.AskYesNo("Y?"); }));
}

TEST(UserInteractionQuestions, AskFailuresCarryTheInteractionsEntry) {
  NoAnswerVariables clean;
  cli_test::recording_interaction_t ui;
  // Replacing ui.dialog makes the dialogs it creates fail, as the expected messages show.
  ui.dialog = boost::make_shared<FailingDialog>();
  EXPECT_EQ(
      "no terminal\n--tr:CEnvHookDialog: Failed to ask question to pnm\n--tr:IUserInteraction: Failed to ask "
      "question.",
      what_of([&] { ui.AskText("T?"); }));
  EXPECT_EQ(
      "no terminal\n--tr:CEnvHookDialog: Failed to ask secret question to pnm\n--tr:IUserInteraction: Failed "
      "to "
      "ask secret question.",
      what_of([&] { ui.AskPassword("P?", true); }));
}

TEST(UserInteractionQuestions, EmptyPasswordIsRefusedUnlessAllowed) {
  NoAnswerVariables clean;
  env_scope_t secret(kSecret, "");
  cli_test::recording_interaction_t ui;
  // The empty secret comes from the environment, so the call list stays empty. When empty is not
  // allowed, the refusal has no trace entry, so it is raised outside the traced ask.
  EXPECT_EQ("Password cannot be empty string.", what_of([&] { ui.AskPassword("P?", false); }));
  EXPECT_EQ("", ui.AskPassword("P?", true));
  EXPECT_TRUE(ui.dialog->calls.empty());
}

// Runs the call with the input on descriptor 0 and returns what it wrote on descriptor 1.
template <class Call>
std::string Console(const std::string& input, Call call, stdin_feed_t::source_t source = stdin_feed_t::pipe) {
  // The input is set up before output is captured, and Text() collects the output before either is
  // torn down.
  stdin_feed_t feed(input, source);
  fd_capture_t out(STDOUT_FILENO);
  call();
  return out.Text();
}

TEST(ConsoleConfigDialog, YesNoAcceptsLowerCaseAnswersOnly) {
  struct Case {
    std::string input;
    bool expected;
    int retries;
  };
  // Each case gives the input, the expected answer and the number of retry prompts. "no" without a
  // line end is still read as a whole answer.
  const Case cases[] = {
      {"y\n", true, 0},
      {"yes\n", true, 0},
      {"n\n", false, 0},
      {"no", false, 0},
      {"Yes\n\nYES\nno\n", false, 3},
  };
  for (const Case& c : cases) {
    CConsoleConfigDialog dialog;
    // answer starts opposite to the expected value, so only a real assignment can pass.
    bool answer = !c.expected;
    const std::string out = Console(c.input, [&] { answer = dialog.AskYesNo("Q"); });
    EXPECT_EQ(c.expected, answer) << c.input;
    // The question is followed directly by "(yes/no): ". In the last case, the refused lines
    // "Yes", the empty line and "YES" each add one retry prompt, then "no" gives false.
    std::string expected = "Q(yes/no): ";
    for (int i = 0; i < c.retries; ++i) expected += "Please type 'yes' or 'no': ";
    EXPECT_EQ(expected, out) << c.input;
  }
}

TEST(ConsoleConfigDialog, YesNoGivesUpAfterThreeFurtherTries) {
  const std::string prompts =
      "Q(yes/no): Please type 'yes' or 'no': Please type 'yes' or 'no': Please type 'yes' or 'no': ";
  // The first input is refused four times (Y, x, n0, q), so its valid fifth line is never read.
  // The empty input and the single bad line show that reaching the end of input also counts as a
  // failed try, with the same four prompts.
  for (const std::string input : {"Y\nx\nn0\nq\nyes\n", "", "maybe\n"}) {
    CConsoleConfigDialog dialog;
    std::string error;
    const std::string out = Console(input, [&] { error = what_of([&] { dialog.AskYesNo("Q"); }); });
    EXPECT_EQ("No valid answer has been provided (expected 'yes' or 'no').", error) << input;
    EXPECT_EQ(prompts, out) << input;
  }
}

TEST(ConsoleConfigDialog, TextReadsOneLineAndNothingBeyondIt) {
  CConsoleConfigDialog dialog;
  std::string first, second, third;
  // Each AskText takes exactly one line without its line end, and a final line with no line end is
  // still returned. Prompts are written as given, with no newline added.
  const std::string out = Console("first line\nsecond\nlast", [&] {
    first = dialog.AskText("One? ");
    second = dialog.AskText("Two? ");
    third = dialog.AskText("Three? ");
  });
  EXPECT_EQ("first line", first);
  EXPECT_EQ("second", second);
  EXPECT_EQ("last", third);
  EXPECT_EQ("One? Two? Three? ", out);
}

// A line holds at most 64 KiB: a longer one fails without taking more memory. Reading in blocks where
// the input can be positioned back still leaves everything after the line end to the next reader.
TEST(ConsoleConfigDialog, AnswerLinesAreBoundedAndLeaveLaterInputUnread) {
  const std::string kTooLong =
      "Failed to read an answer from standard input: the line is longer than 65536 bytes.";
  // This line is exactly at the limit, so it must be accepted.
  const std::string longest(65536, 'y');
  // Both input sources are run: a pipe cannot be positioned back, a file can.
  for (const stdin_feed_t::source_t source : {stdin_feed_t::pipe, stdin_feed_t::file}) {
    SCOPED_TRACE(source == stdin_feed_t::pipe ? "pipe" : "file");
    CConsoleConfigDialog dialog;
    std::string error;
    // The first input is 1 MiB with no line end, sixteen times the limit.
    size_t largest = 0;
    Console(
        std::string(1 << 20, 'x'),
        [&] {
          // The watch records the largest single allocation made during the failed read. Staying
          // under 256 KiB shows reading stops at the limit instead of buffering the whole
          // megabyte.
          crypto_test::allocation_watch_t watch;
          error = cli_test::failure_of([&] { dialog.AskText("Q? "); });
          largest = watch.largest_request();
        },
        source);
    EXPECT_EQ(kTooLong, error);
    EXPECT_LT(largest, 256u * 1024);

    std::string first, second, third;
    off_t after_second = 0;
    Console(
        longest + "\nnext\nlast",
        [&] {
          first = dialog.AskText("One? ");
          second = dialog.AskText("Two? ");
          // For a file, the offset after the second answer is 65536 line bytes, plus 1 line end,
          // plus 5 for "next\n", giving 65542, which is longest.size() + 6.
          after_second = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
          third = dialog.AskText("Three? ");
        },
        source);
    EXPECT_EQ(longest, first);
    EXPECT_EQ("next", second);
    EXPECT_EQ("last", third);
    // Only a file has an offset to compare; for a pipe, only the three answers are checked.
    if (source == stdin_feed_t::file) {
      EXPECT_EQ(static_cast<off_t>(longest.size() + 6), after_second) << "read past the line end";
    }
  }
}

TEST(ConsoleConfigDialog, MessagesGoToStandardOutput) {
  CConsoleConfigDialog dialog;
  // All three message kinds, errors included, go to standard output with a bracketed prefix and a
  // line end; standard error stays empty.
  cli_test::std_capture_t capture;
  dialog.Info("i");
  dialog.Warning("w");
  dialog.Error("t");
  const std::string out = capture.out.Text();
  const std::string err = capture.err.Text();
  EXPECT_EQ("[Info] i\n[Warning] w\n[Error] t\n", out);
  EXPECT_EQ("", err);
}

// A pseudo-terminal whose slave side is descriptor 0 for the scope.
class PseudoTerminal {
 public:
  // Descriptor 0 is duplicated first so the destructor can put it back. O_NOCTTY stops the
  // pseudo-terminal from becoming the process's controlling terminal.
  PseudoTerminal() : m_master(::posix_openpt(O_RDWR | O_NOCTTY)), m_saved(::dup(STDIN_FILENO)) {
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    // After dup2 the slave is reachable as descriptor 0, so its own descriptor is no longer
    // needed.
    const int slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
    if (slave < 0) throw std::runtime_error("no pseudo-terminal slave");
    ::dup2(slave, STDIN_FILENO);
    ::close(slave);
  }
  // Descriptor 0 is restored before the master is closed.
  ~PseudoTerminal() {
    ::dup2(m_saved, STDIN_FILENO);
    ::close(m_saved);
    ::close(m_master);
  }
  // A copy would close the same descriptors a second time.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // This reads the flags of whatever descriptor 0 is at the moment, so inside a PseudoTerminal
  // scope it reports the slave's echo setting.
  static bool EchoOn() {
    termios attributes{};
    ::tcgetattr(STDIN_FILENO, &attributes);
    return (attributes.c_lflag & ECHO) != 0;
  }

  // Bytes written to the master arrive as input on the slave, which is descriptor 0.
  void Type(const std::string& text) const {
    ASSERT_EQ(static_cast<ssize_t>(text.size()), ::write(m_master, text.data(), text.size()));
  }

  // What the terminal sent back (its echo), without waiting.
  std::string Echoed() const {
    std::string text;
    pollfd ready{m_master, POLLIN, 0};
    // Each poll waits at most 50 ms, so collecting stops once the terminal has been quiet that
    // long.
    while (::poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN)) {
      char buffer[256];
      const ssize_t n = ::read(m_master, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  int m_master;
  int m_saved;
};

// Notes whether echo was on while the question was asked, then answers or fails.
class ObservedConsole : public CConsoleConfigDialog {
 public:
  // Only a reference is kept, so the terminal must outlive the dialog.
  explicit ObservedConsole(const PseudoTerminal& terminal) : m_terminal(terminal) {}

  std::string AskText(const std::string& question) override {
    // AskSecret reaches this override, so the echo state is recorded at the moment the answer is
    // read. "pw\n" is typed only after the failure check, so a failing run leaves no input behind.
    echoWhileAsking = PseudoTerminal::EchoOn();
    if (fail) throw std::runtime_error("read failed");
    m_terminal.Type("pw\n");
    return CConsoleConfigDialog::AskText(question);
  }

  bool fail = false;
  // The flag starts true, so a false value proves the override ran with echo off.
  bool echoWhileAsking = true;

 private:
  const PseudoTerminal& m_terminal;
};

TEST(ConsoleConfigDialog, SecretIsReadWithEchoOffAndTheTerminalIsRestored) {
  PseudoTerminal terminal;
  // Echo must already be on, otherwise the later check that it was restored would prove nothing.
  ASSERT_TRUE(PseudoTerminal::EchoOn());
  ObservedConsole dialog(terminal);
  std::string answer;
  fd_capture_t out(STDOUT_FILENO);
  answer = dialog.AskSecret("Password: ");
  const std::string written = out.Text();
  EXPECT_EQ("pw", answer);
  EXPECT_FALSE(dialog.echoWhileAsking);
  EXPECT_TRUE(PseudoTerminal::EchoOn());
  // The line end after the prompt comes from the dialog itself, and the terminal echoed nothing
  // that was typed.
  EXPECT_EQ("Password: \n", written);
  EXPECT_EQ("", terminal.Echoed());
}

TEST(ConsoleConfigDialog, SecretRestoresTheTerminalWhenAskingFails) {
  PseudoTerminal terminal;
  ObservedConsole dialog(terminal);
  dialog.fail = true;
  // The read's exception passes through unchanged, with no trace entry, and echo is still switched
  // back on.
  EXPECT_EQ("read failed", what_of([&] { dialog.AskSecret("Password: "); }));
  EXPECT_FALSE(dialog.echoWhileAsking);
  EXPECT_TRUE(PseudoTerminal::EchoOn());
}

TEST(ConsoleConfigDialog, SecretFromInputThatIsNoTerminalIsReadLikeText) {
  CConsoleConfigDialog dialog;
  std::string answer;
  // A pipe has no echo to switch off: the answer is read as a plain line, and the line end after
  // the prompt is still written.
  const std::string out = Console("abc\n", [&] { answer = dialog.AskSecret("S: "); });
  EXPECT_EQ("abc", answer);
  EXPECT_EQ("S: \n", out);
}

}  // namespace
}  // namespace cliargslib
