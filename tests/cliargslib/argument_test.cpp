/*
 * Unit tests for single arguments on their own: how one comma-separated string becomes the
 * argument's names, and how value and enum parameters store, convert and check the text they are
 * given. They also cover where an enum's allowed values come from (a fixed list or a provider
 * called lazily), how the help placeholders are built, and how value checks and value resolvers
 * behave. Each test builds its own arguments, so tests share no state. Table-driven tests make one
 * fresh argument per case and print the input between brackets on failure, so leading and trailing
 * blanks stay visible.
 */
#include "cliargslib/argument.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "cliargslib/arg_command.h"
#include "cliargslib/arg_param.h"
#include "support/what_of.h"

namespace cliargslib {
namespace {

using Strings = std::vector<std::string>;

// An empty piece at the start or between commas is kept as "", but one trailing comma adds
// nothing: ",a" gives {"", "a"} while "a," gives {"a"}, and an empty string gives no names at all.
TEST(Argument, NamesAreSplitAtCommasAndTrimmedOfBlanksAndTabs) {
  struct Case {
    std::string names;
    Strings expected;
  };
  const Case cases[] = {
      {" a ,\tb", {"a", "b"}},  {"a,", {"a"}}, {",a", {"", "a"}},
      {"a,,b", {"a", "", "b"}}, {"", {}},      {"help, --help, -h", {"help", "--help", "-h"}},
  };
  for (const Case& c : cases) {
    // The description "d" plays no part here; only the names are compared.
    CArgParam<std::string> param(c.names, "d");
    EXPECT_EQ(c.expected, param.GetNames()) << "[" << c.names << "]";
  }
}

// These are the defaults before any word is parsed: the placeholder depends on the value kind, a
// command shows none, and nothing is set, global or in a relation group.
TEST(Argument, FreshArgumentsAreNotSetAndShowTheirKindsPlaceholder) {
  CArgParam<std::string> value("--name", "Package name");
  CArgParamEnum<std::string> list("--packages", "List");
  CArgCommand command("c", "Command");
  EXPECT_EQ("<value>", value.GetValueHelpText());
  EXPECT_EQ("<enum>", list.GetValueHelpText());
  EXPECT_EQ("", command.GetValueHelpText());
  EXPECT_FALSE(value.IsSet());
  EXPECT_FALSE(list.IsSet());
  EXPECT_FALSE(command.IsSet());
  EXPECT_EQ(EValue, value.GetValueType());
  EXPECT_EQ(EEnum, list.GetValueType());
  EXPECT_EQ(ECommand, command.GetValueType());
  EXPECT_EQ(0, value.GetRelations().RelationGroup);
  EXPECT_FALSE(value.IsGlobal());
  // A command built from a name alone, with no description, reports itself as hidden.
  EXPECT_TRUE(CArgCommand("hidden").IsHidden());
}

TEST(Argument, ValueParameterStoresTheWordAsItIsAndALaterWordReplacesIt) {
  CArgParam<std::string> param("--name", "Package name");
  // Unlike enum pieces, a plain value is not trimmed, so the blanks around " a b " survive.
  param.SetValue(" a b ");
  EXPECT_EQ(" a b ", param.GetValue());
  EXPECT_TRUE(param.IsSet());
  param.SetValue("");
  EXPECT_EQ("", param.GetValue());
  EXPECT_TRUE(param.IsSet());

  // Another value type converts; a text that does not convert leaves the value as it was.
  CArgParam<int> number("--count", "Count");
  number.SetValue("42");
  EXPECT_EQ(42, number.GetValue());
  // An empty text is not a number, so the conversion throws; only that some exception escapes is
  // checked, not its text.
  EXPECT_NE("<no exception>", what_of([&] { number.SetValue(""); }));
  EXPECT_EQ(42, number.GetValue());
}

TEST(Argument, EnumParameterSplitsTrimsAndReplacesItsList) {
  struct Case {
    std::string text;
    Strings expected;
  };
  const Case cases[] = {
      {"x.pkg, y.pkg", {"x.pkg", "y.pkg"}},
      {"x,,y", {"x", "", "y"}},
      {" a\t,b ,", {"a", "b"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    CArgParamEnum<std::string> param("--packages", "List");
    // Setting "old" first proves that each SetValue replaces the whole list rather than appending
    // to it.
    param.SetValue("old");
    param.SetValue(c.text);
    EXPECT_EQ(c.expected, param.GetValue()) << "[" << c.text << "]";
    // Even the empty text, which yields an empty list, marks the parameter as set.
    EXPECT_TRUE(param.IsSet()) << "[" << c.text << "]";
  }
}

TEST(Argument, EnumParameterAcceptsAllowedValuesIgnoringCaseAndKeepsItsListOnARefusal) {
  auto param = boost::make_shared<CArgParamEnum<std::string>>("--format, -f", "Format");
  param->SetAllowedValues({"XML", "json"});
  // The placeholder lists the allowed values in the order given, joined by "|".
  EXPECT_EQ("<XML|json>", param->GetValueHelpText());

  // Matching ignores case, but the stored list keeps the words as typed, so "xml" is stored, not
  // "XML".
  param->SetValue("xml, JSON");
  EXPECT_EQ(Strings({"xml", "JSON"}), param->GetValue());

  // One disallowed piece rejects the whole text, and the message shows only the first name,
  // "--format", not "-f".
  EXPECT_EQ("Invalid value 'csv' for options --format.", what_of([&] { param->SetValue("xml,csv"); }));
  EXPECT_EQ(Strings({"xml", "JSON"}), param->GetValue());
  EXPECT_TRUE(param->IsSet());

  CArgParamEnum<std::string> fresh("--format", "Format");
  fresh.SetAllowedValues({"xml"});
  // On a fresh parameter the refusal leaves it unset and empty; the bad piece is reported trimmed
  // but with its inner blank kept, so " Xm l" appears as 'Xm l'.
  EXPECT_EQ("Invalid value 'Xm l' for options --format.", what_of([&] { fresh.SetValue(" Xm l,xml"); }));
  EXPECT_FALSE(fresh.IsSet());
  EXPECT_TRUE(fresh.GetValue().empty());

  // A nameless argument has no first name to show.
  CArgParamEnum<std::string> nameless("", "Nameless");
  nameless.SetAllowedValues({"a"});
  EXPECT_EQ("Invalid value 'b' for options .", what_of([&] { nameless.SetValue("b"); }));
}

TEST(Argument, ValuesProviderIsAskedOnceAndServesBothTheCheckAndThePlaceholder) {
  int calls = 0;
  CArgParamEnum<std::string> checkedFirst("--format", "Format");
  checkedFirst.SetValuesProvider([&calls] {
    ++calls;
    return Strings{"ksr", "pnm"};
  });
  // Installing the provider does not call it; the call waits until the values are first needed.
  EXPECT_EQ(0, calls);
  checkedFirst.SetValue("KSR, pnm");
  EXPECT_EQ(Strings({"KSR", "pnm"}), checkedFirst.GetValue());
  EXPECT_EQ("<ksr|pnm>", checkedFirst.GetValueHelpText());
  EXPECT_EQ("Invalid value 'x' for options --format.", what_of([&] { checkedFirst.SetValue("x"); }));
  // Two checks and one placeholder are served by a single call, so the list is kept after the
  // first call.
  EXPECT_EQ(1, calls);

  calls = 0;
  CArgParamEnum<std::string> shownFirst("--format", "Format");
  shownFirst.SetValuesProvider([&calls] {
    ++calls;
    return Strings{"a"};
  });
  shownFirst.SetValue("");  // no token: the provider is not needed yet
  EXPECT_EQ(0, calls);
  // Here the placeholder is the first use and makes the one call; the check of "A" below reuses
  // that list.
  EXPECT_EQ("<a>", shownFirst.GetValueHelpText());
  shownFirst.SetValue("A");
  EXPECT_EQ(1, calls);

  // A fixed list installed after a provider replaces it.
  shownFirst.SetValuesProvider([&calls] {
    ++calls;
    return Strings{"never"};
  });
  shownFirst.SetAllowedValues({"b"});
  shownFirst.SetValue("b");
  EXPECT_EQ("<b>", shownFirst.GetValueHelpText());
  // The count stays at 1, so the second provider was never invoked once the fixed list replaced
  // it.
  EXPECT_EQ(1, calls);
}

TEST(Argument, EmptyValuesProviderFailsWithTheFunctionWrappersError) {
  CArgParamEnum<std::string> param("--format", "Format");
  param.SetValuesProvider(CArgParamEnum<std::string>::ValuesProvider());
  // A default-constructed ValuesProvider holds no target, so invoking it throws
  // std::bad_function_call; its what() text is compared directly because it differs between
  // standard libraries.
  EXPECT_EQ(std::bad_function_call().what(), what_of([&] { param.SetValue("a"); }));
  // The pending mark was cleared: no list, so any value is accepted now.
  param.SetValue("a");
  EXPECT_EQ(Strings({"a"}), param.GetValue());
}

TEST(Argument, EnumHelpTextListsTheValues) {
  struct Case {
    Strings values;
    std::string expected;
  };
  // Both {} and {""} give no placeholder, yet {"", ""} gives "<|>", so a single empty value is
  // treated like no values at all.
  const Case cases[] = {
      {{}, ""}, {{"a"}, "<a>"}, {{"a", "b", "c"}, "<a|b|c>"}, {{""}, ""}, {{"", ""}, "<|>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, MakeEnumHelpText(c.values)) << util::join_list(c.values, true);
  }
  EXPECT_EQ("<x>", MakeHelpPlaceholder("x"));
}

TEST(Argument, ValueTypeHelpTextCoversTheTableAndRefusesOtherValues) {
  EXPECT_EQ("", GetValueTypeHelpText(EFlag));
  EXPECT_EQ("<value>", GetValueTypeHelpText(EValue));
  EXPECT_EQ("<value>", GetValueTypeHelpText(EValueList));
  EXPECT_EQ("<enum>", GetValueTypeHelpText(EEnum));
  EXPECT_EQ("", GetValueTypeHelpText(ECommand));
  // Values outside the enumerators are refused with their integer shown, both above the table (5)
  // and negative (-1).
  EXPECT_EQ("Unexpected value type: [5].",
            what_of([] { GetValueTypeHelpText(static_cast<EArgValueType>(5)); }));
  EXPECT_EQ("Unexpected value type: [-1].",
            what_of([] { GetValueTypeHelpText(static_cast<EArgValueType>(-1)); }));
}

TEST(Argument, CommandCannotBeGlobalWhicheverFlagIsAsked) {
  CArgCommand command("c, cc", "Command");
  // The command refuses even false, so the value is never looked at; the trace line added after
  // the message names the argument by all its names joined with ", ".
  EXPECT_EQ("Command cannot be global.\n--tr:AArgument [c, cc]: Failed to set flag 'global': [false].",
            what_of([&] { command.SetGlobal(false); }));
  EXPECT_EQ("Command cannot be global.\n--tr:AArgument [c, cc]: Failed to set flag 'global': [true].",
            what_of([&] { command.SetGlobal(true); }));
  // A refused set leaves the command not global.
  EXPECT_FALSE(command.IsGlobal());

  CArgParam<std::string> param("--log-path", "Path");
  // A parameter takes the flag both ways.
  param.SetGlobal(true);
  EXPECT_TRUE(param.IsGlobal());
  param.SetGlobal(false);
  EXPECT_FALSE(param.IsGlobal());
}

TEST(Argument, ValueChecksRunInOrderAndTheFirstFailureStopsTheRest) {
  cli_test::recording_interaction_t ui;
  CArgParam<std::string> param("--packages, -p", "List");
  std::vector<std::string> ran;
  param.AddValueCheck([&ran](IUserInteraction&) { ran.push_back("first"); });
  param.AddValueCheck([&ran](IUserInteraction&) {
    ran.push_back("second");
    throw std::runtime_error("bad value");
  });
  param.AddValueCheck([&ran](IUserInteraction&) { ran.push_back("third"); });

  // The check's own message comes first, followed by a trace line naming the argument.
  EXPECT_EQ("bad value\n--tr:AArgument [--packages, -p]: Check failed.",
            what_of([&] { param.RunValueChecks(ui); }));
  // "third" never ran: the second check's throw ended the run.
  EXPECT_EQ(Strings({"first", "second"}), ran);

  CArgParam<std::string> empty("--name", "Name");
  empty.AddValueCheck(AArgument::ValueCheck());
  // An empty ValueCheck throws the empty-function error of boost, and it is wrapped like any other
  // check failure.
  EXPECT_EQ("call to empty boost::function\n--tr:AArgument [--name]: Check failed.",
            what_of([&] { empty.RunValueChecks(ui); }));

  // The checks receive the interaction they are run with.
  CArgParam<std::string> printing("--x", "X");
  printing.AddValueCheck([](IUserInteraction& u) { u.Print("checked"); });
  printing.RunValueChecks(ui);
  // The recorder shows Print reaching the interaction as a WriteOut call.
  EXPECT_EQ(Strings({"WriteOut:checked"}), ui.calls);
}

TEST(Argument, ResolveValueWithoutResolverTakesAnyNonEmptyWord) {
  CArgParam<std::string> param("--name", "Name");
  Strings candidates{"kept"};
  // An empty word is not resolved and leaves the candidates untouched; a non-empty word replaces
  // them with itself and counts as complete.
  EXPECT_FALSE(param.ResolveValue("", candidates));
  EXPECT_EQ(Strings({"kept"}), candidates);
  EXPECT_TRUE(param.ResolveValue("abc", candidates));
  EXPECT_EQ(Strings({"abc"}), candidates);
}

TEST(Argument, ResolveValueWithResolverIsCompleteOnlyForOneExactCandidate) {
  CArgParam<std::string> param("--name", "Name");
  param.SetValueResolver([](const std::string& typed) {
    if (typed == "ab") return Strings{"abc", "abd"};
    if (typed == "abc") return Strings{"abc"};
    return Strings{"ABC"};
  });
  EXPECT_TRUE(param.HasValueResolver());
  Strings candidates;
  // Two candidates make the typed text ambiguous, so the result is false, but the candidates are
  // still filled in.
  EXPECT_FALSE(param.ResolveValue("ab", candidates));
  EXPECT_EQ(Strings({"abc", "abd"}), candidates);
  EXPECT_TRUE(param.ResolveValue("abc", candidates));
  // The single candidate "ABC" differs in case from "abC", so it is not an exact match and the
  // result is false, though the candidates are still replaced.
  EXPECT_FALSE(param.ResolveValue("abC", candidates));
  EXPECT_EQ(Strings({"ABC"}), candidates);
  param.ClearValueResolver();
  EXPECT_FALSE(param.HasValueResolver());
}

}  // namespace
}  // namespace cliargslib
