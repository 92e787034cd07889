/*
 * Tests ShellQuote, FormatCommandLine and MaskPasswordArguments from posix/command_line_text with
 * table and literal cases.
 */
#include "posix/command_line_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLineText, ShellQuoteLeavesPlainWordsAndQuotesTheRest) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // The second case lists every character left unquoted. Anything else wraps the word in single
  // quotes, and each embedded single quote becomes '"'"' (close, double-quoted quote, reopen).
  const Case cases[] = {
      {"", ""},
      {"%+,-./0123456789:=@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz",
       "%+,-./0123456789:=@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"},
      {"a b", "'a b'"},
      {"it's", "'it'\"'\"'s'"},
      {"'", "''\"'\"''"},
      {"$(rm -rf x)", "'$(rm -rf x)'"},
      {"a\nb", "'a\nb'"},
      {"~", "'~'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.quoted, posix::ShellQuote(c.text)) << c.text;
}

TEST(CommandLineText, CommandLineQuotesPathAndEachArgument) {
  EXPECT_EQ("'/opt/my tool' -x 'a b'", posix::FormatCommandLine("/opt/my tool", {"-x", "a b"}));
  EXPECT_EQ("/bin/true", posix::FormatCommandLine("/bin/true", {}));
}

TEST(CommandLineText, PasswordValuesAreMaskedInBothForms) {
  // Only an exact --password masks the argument that follows it, and --password= masks its value
  // even when that value is empty. --passwordx is left alone, and a trailing --password with
  // nothing after it stays as it is.
  EXPECT_EQ(
      (std::vector<std::string>{"--password", "***", "--password=***", "--passwordx", "p", "--password=***"}),
      posix::MaskPasswordArguments({"--password", "s", "--password=t", "--passwordx", "p", "--password="}));
  EXPECT_EQ((std::vector<std::string>{"x", "--password"}), posix::MaskPasswordArguments({"x", "--password"}));
}

}  // namespace
