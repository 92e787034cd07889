#include "configparserlib/key_value_parser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/log_lines.h"

namespace {

using Map = std::map<std::string, std::string>;

Map Parse(const std::string& text, bool verbose = false) {
  const auto values = configparserlib::ParseKeyValueText(text, verbose);
  return Map(values.begin(), values.end());
}

TEST(KeyValueParser, ReadsLinesAsShellStyleAssignments) {
  struct Case {
    std::string text;
    Map expected;
  } cases[] = {
      {"", {}},
      {"# comment only\n\n   \n", {}},
      {"=value", {{"", "value"}}},
      {"a = b = c", {{"a", "b = c"}}},
      {"a=1 # one", {{"a", "1"}}},
      {"# a=1\nb # =1\nno equals sign", {}},
      {"a='x # y'", {{"a", "x # y"}}},
      {"a=\"x # y\"", {{"a", "x"}}},
      {"a='x'#c", {{"a", "x"}}},
      {"a=''x''\nb=\"x'\nc=it's", {{"a", "x"}, {"b", "x"}, {"c", "it's"}}},
      {"ID=ol\r\nVERSION_ID=\"8.6\"\r\n", {{"ID", "ol"}, {"VERSION_ID", "8.6"}}},
      {" \tkey\t = v", {{"key", "v"}}},
      {"\xEF\xBB\xBFNAME=x", {{"\xEF\xBB\xBFNAME", "x"}}},
      {"Key=1\nkey=2", {{"Key", "1"}, {"key", "2"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(KeyValueParser, LastOccurrenceWinsWithOneWarningNamingBothValues) {
  log_lines_t log;
  EXPECT_EQ(Parse("a=1\na=2", true), (Map{{"a", "2"}}));

  const std::vector<std::string> lines = log.With("configpar|");
  const std::vector<std::string> expected = {
      "configpar| Configuration content is parsed.",
      "configpar|   Parameter [a] with value [1] has been read.",
      "configpar|   Parameter [a] with value [2] has been read.",
      "configpar| WARN|Parameter [a] is encountered multiple times.Value [1] is replaced with value [2].",
      "configpar| Configuration content is parsed. ok.",
  };
  EXPECT_EQ(lines, expected);
}

TEST(KeyValueParser, QuietParseLogsOnlyTheTrace) {
  log_lines_t log;
  Parse("a=1\nb=2", false);
  EXPECT_EQ(log.With("configpar|"),
            (std::vector<std::string>{"configpar| Configuration content is parsed.",
                                      "configpar| Configuration content is parsed. ok."}));
}

}  // namespace
