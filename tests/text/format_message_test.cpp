/*
 * Specifies util::format_message. %N placeholders count from 1 and may have a sign, zeros or
 * whitespace between the % and the digits. {} placeholders take the arguments in order from the
 * first, counted apart from any %N. Arguments never used are listed after the result as "Skipped
 * arguments: [..];". The typed front ends convert each argument first: doubles follow the global
 * stream locale, and a failing conversion leaves its error text in place. The tests also cover a
 * call made during static initialisation and the text produced for a format error.
 */
#include "text/format_message.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <locale>
#include <ratio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A duration count whose conversion to nanoseconds throws, standing in for any argument whose
// conversion fails.
struct refusing_count_t {
  long value = 0;
  explicit refusing_count_t(long v) : value(v) {}
  explicit operator long() const { throw std::runtime_error("count refused"); }
};
// The product keeps the refusing type, so when chrono scales the count by its ratio, the throw
// happens at the conversion to long.
refusing_count_t operator*(refusing_count_t a, refusing_count_t b) {
  return refusing_count_t(a.value * b.value);
}

// Built before main, by this file's static initialisation, which runs ahead of the formatter's own
// source file since the test objects are linked before the library.
const std::string kBuiltBeforeMain =
    util::format_message("Started %1 with {} and %2.", std::string("installer"), 5u, "extra");

// Passes the format as a pointer and a length, together with ready-made argument texts.
std::string format(const std::string& format, const std::vector<std::string>& args) {
  return util::format_message(format.data(), format.size(), args);
}

}  // namespace

namespace std {
// std::chrono computes with the common type of the count and long, so these specialisations make
// that type refusing_count_t.
template <>
struct common_type<long, refusing_count_t> {
  using type = refusing_count_t;
};
template <>
struct common_type<refusing_count_t, long> {
  using type = refusing_count_t;
};
}  // namespace std

TEST(FormatMessage, FillsPlaceholdersAndNotesSkippedArguments) {
  struct Case {
    std::string format;
    std::vector<std::string> args;
    std::string expected;
  };
  // After the %, a leading +, spaces, tabs, newlines or zeros are skipped. A value of 0, a minus
  // sign or a number too big to read stays literal. A number one past the argument count is
  // replaced by nothing, and a larger one stays as written. In "%%1" only the second % starts a
  // placeholder. Braces other than an adjacent {} pair are literal. A "." goes before the skipped
  // list unless the result is empty or already ends in one.
  const std::vector<Case> cases = {
      {"Failed to open [%1].", {"/tmp/a"}, "Failed to open [/tmp/a]."},
      {"%2 then %1", {"a", "b"}, "b then a"},
      {"%1%1", {"x"}, "xx"},
      {"%1 {}", {"a", "b"}, "a a. Skipped arguments: [b];"},
      // N one past the last argument yields nothing; with an empty result no "." is added.
      {"%2", {"x"}, " Skipped arguments: [x];"},
      {"Value %3", {"x"}, "Value %3. Skipped arguments: [x];"},
      {"% 1", {"x"}, "x"},
      {"%+1", {"x"}, "x"},
      {"%01", {"x"}, "x"},
      {"%\t\n1", {"x"}, "x"},
      {"%0", {"x"}, "%0. Skipped arguments: [x];"},
      {"%-1", {"x"}, "%-1. Skipped arguments: [x];"},
      {"%+0", {"x"}, "%+0. Skipped arguments: [x];"},
      {"%99999999999999999999", {"x"}, "%99999999999999999999. Skipped arguments: [x];"},
      {"100%", {"x"}, "100%. Skipped arguments: [x];"},
      {"%%1", {"x"}, "%x"},
      {"%%", {"x"}, "%%. Skipped arguments: [x];"},
      {"%a", {"x"}, "%a. Skipped arguments: [x];"},
      {"{} and {}", {"a"}, "a and {}"},
      {"{}{}", {"a", "b"}, "ab"},
      {"{{}}", {"a"}, "{a}"},
      {"{x} }{ {", {"a"}, "{x} }{ {. Skipped arguments: [a];"},
      {"Done.", {"x"}, "Done. Skipped arguments: [x];"},
      {"Done", {"x"}, "Done. Skipped arguments: [x];"},
      {"", {"x"}, " Skipped arguments: [x];"},
      {"Copy %1", {"a", "b", "c"}, "Copy a. Skipped arguments: [b];[c];"},
      {"[%1]", {""}, "[]"},
      // Argument texts are never scanned again.
      {"%1 and %2", {"%2 {}", "y"}, "%2 {} and y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format(c.format, c.args), c.expected) << "format: " << c.format;
  }
}

TEST(FormatMessage, ReadsPlaceholderNumbersWithMoreThanOneDigit) {
  std::vector<std::string> twelve;
  for (char c = 'a'; c < 'a' + 12; ++c) twelve.push_back(std::string(1, c));
  // %10 and %12 are read whole, not as %1 followed by a digit. The list then shows every unused
  // argument, here all but the tenth and twelfth.
  EXPECT_EQ(format("%10%12", twelve), "jl. Skipped arguments: [a];[b];[c];[d];[e];[f];[g];[h];[i];[k];");
}

TEST(FormatMessage, WithoutArgumentsReturnsTheFormatUnchanged) {
  // With no arguments the format comes back as is, with no placeholder handling at all.
  EXPECT_EQ(format("Progress 100% {} %1", {}), "Progress 100% {} %1");
  EXPECT_EQ(util::format_message("Progress 100% {} %1"), "Progress 100% {} %1");
}

TEST(FormatMessage, NotesSkippedArgumentsOnlyUpTo256Arguments) {
  std::vector<std::string> args;
  std::string listed;
  for (int i = 0; i < 256; ++i) {
    args.push_back(std::to_string(i));
    listed += "[" + std::to_string(i) + "];";
  }
  // With exactly 256 arguments and none used, each one is listed.
  EXPECT_EQ(format("No placeholder", args), "No placeholder. Skipped arguments: " + listed);

  args.push_back("256");
  // A 257th argument turns the skipped-argument note off altogether.
  EXPECT_EQ(format("No placeholder", args), "No placeholder");
  // Beyond the flagged range an argument can still be inserted.
  EXPECT_EQ(format("%257", args), "256");
}

TEST(FormatMessage, TypedFrontEndsConvertEachArgument) {
  EXPECT_EQ(util::format_message("Failed to execute [%1] in child process (errno: %2): %3.", "pkgadd", 2,
                                 std::string("No such file")),
            "Failed to execute [pkgadd] in child process (errno: 2): No such file.");
  EXPECT_EQ(util::format_message(std::string("%1 of %2"), 3u, 7L), "3 of 7");
  // A std::string format keeps its zero bytes.
  EXPECT_EQ(util::format_message(std::string("a\0%1", 4), "b"), std::string("a\0b", 3));
  const char* null_text = nullptr;
  // A null char pointer formats as empty text.
  EXPECT_EQ(util::format_message("[%1]", null_text), "[]");
}

TEST(FormatMessage, DoublesAsAnOutputStreamWritesThem) {
  struct Case {
    double value;
    const char* text;
  };
  // Doubles get six significant digits, as an output stream writes them by default: trailing zeros
  // are dropped, and the exponent form is used when the exponent is below -4 or, after rounding,
  // at least 6. So 999999.5 rounds up to 1e+06, while the exact half in 123456.5 rounds to even
  // and gives 123456. NaN keeps its sign.
  const Case cases[] = {
      {0.1, "0.1"},
      {1e21, "1e+21"},
      {-0.0, "-0"},
      {0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {3.0, "3"},
      {-2.5, "-2.5"},
      {100000.0, "100000"},
      {999999.5, "1e+06"},
      {123456.5, "123456"},
      {1234567.0, "1.23457e+06"},
      {0.0001, "0.0001"},
      {0.00001234, "1.234e-05"},
      {1.0 / 3.0, "0.333333"},
      {2.0 / 3.0, "0.666667"},
      {std::numeric_limits<double>::max(), "1.79769e+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, util::format_message("%1", c.value)) << c.text;
  }
  EXPECT_EQ("0.1", util::format_message("%1", 0.1f));
  EXPECT_EQ("Copied [a]: 12 blocks, 0.8125 of the store.",
            util::format_message("Copied [%1]: %2 blocks, %3 of the store.", std::string("a"), 12, 0.8125));
}

// A decimal comma and groups of three digits, as a program could set for its whole process.
class comma_numpunct_t : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '\''; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(FormatMessage, DoublesFollowTheProcessWideStreamLocale) {
  // The global locale is swapped for one with a comma decimal point and apostrophe groups of
  // three. It is restored right after formatting, so later tests see the previous locale.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new comma_numpunct_t));
  const std::string grouped = util::format_message("%1 %2 %3", 0.5, 1234.5, 1e21);
  const std::string integer = util::format_message("%1", 1234567);
  std::locale::global(previous);
  // Doubles pick up both the decimal comma and the grouping, though the exponent form has no
  // groups. Integers are written without grouping.
  EXPECT_EQ("0,5 1'234,5 1e+21", grouped);
  EXPECT_EQ("1234567", integer);
}

TEST(FormatMessage, WorksFromAnotherFilesStaticInitialiser) {
  // The {} takes the first argument again, independent of the %1 before it, and the unused third
  // argument is listed.
  EXPECT_EQ(kBuiltBeforeMain, "Started installer with installer and 5. Skipped arguments: [extra];");
}

TEST(FormatMessage, FailingArgumentConversionLeavesItsErrorTextInPlace) {
  // Scaling the millisecond count to nanoseconds throws. That argument becomes bracketed error
  // text, while the other argument is still filled in.
  const std::chrono::duration<refusing_count_t, std::milli> refusing(refusing_count_t(5));
  EXPECT_EQ(util::format_message("Waited %1, then %2.", refusing, "gave up"),
            "Waited [Cannot format argument. Exception: count refused], then gave up.");
}

TEST(FormatMessage, ErrorText) {
  // The format comes back unfilled, with the exception's message appended in brackets.
  EXPECT_EQ(util::format_message_error_text("Copy %1", std::runtime_error("boom")),
            "Copy %1. Message format error: [boom]");
}
