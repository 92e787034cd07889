/*
 * Checks how the recording interaction turns the Print, Warning and Error overloads into recorded
 * calls. With arguments, %1 to %5 take the arguments in order. Without arguments, the text passes
 * unchanged. Each overload that takes an exception adds a newline and the exception's text after
 * the message.
 */
#include "cliargslib/user_interaction.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace cliargslib {
namespace {

using Strings = std::vector<std::string>;

TEST(UserInteraction, PrintFormsFillPlaceholdersWithThePlainFormatter) {
  cli_test::recording_interaction_t ui;
  ui.Print("%1 of %2");
  ui.Print("%1 of %2", "a", "b");
  // A placeholder with no argument, here %3, stays as written, and so does a percent sign not
  // followed by a digit.
  ui.Print("100% %3", "a");
  ui.Print("%5%4%3%2%1", "1", "2", "3", "4", "5");
  // Substituted text is not scanned again: %2 brings in "%1", which stays literal and gives "%1x
  // y".
  ui.Print("%2%1 %3", "x", "%1", "y");
  ui.Print("");
  EXPECT_EQ(Strings({"WriteOut:%1 of %2", "WriteOut:a of b", "WriteOut:100% %3", "WriteOut:54321",
                     "WriteOut:%1x y", "WriteOut:"}),
            ui.calls);
}

TEST(UserInteraction, WarningAndErrorFormsAppendTheExceptionText) {
  cli_test::recording_interaction_t ui;
  const std::runtime_error e("disk full");
  ui.Warning("w");
  ui.Warning("w", e);
  ui.Warning("w %1 %2 %3 %4", "a", "b", "c", "d", e);
  ui.Error("t");
  ui.Error("f %1", "x", e);
  ui.Error("f %2 %1", "x", "y", e);
  EXPECT_EQ(Strings({"WriteWarning:w", "WriteWarning:w\ndisk full", "WriteWarning:w a b c d\ndisk full",
                     "WriteError:t", "WriteError:f x\ndisk full", "WriteError:f y x\ndisk full"}),
            ui.calls);
}

}  // namespace
}  // namespace cliargslib
