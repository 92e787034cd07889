#include "configparserlib/key_value_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "exc/exc_base.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"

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

TEST(KeyValueParser, PasswordValuesAreMaskedInTheLog) {
  log_lines_t log;
  EXPECT_EQ(Parse("proxyPassword=first\nproxyPassword=second\nPASSWORD_HINT=x\nuser=bob", true),
            (Map{{"proxyPassword", "second"}, {"PASSWORD_HINT", "x"}, {"user", "bob"}}));
  const std::vector<std::string> expected = {
      "configpar| Configuration content is parsed.",
      "configpar|   Parameter [proxyPassword] with value [***] has been read.",
      "configpar|   Parameter [proxyPassword] with value [***] has been read.",
      "configpar| WARN|Parameter [proxyPassword] is encountered multiple times.Value [***] is replaced with "
      "value "
      "[***].",
      "configpar|   Parameter [PASSWORD_HINT] with value [***] has been read.",
      "configpar|   Parameter [user] with value [bob] has been read.",
      "configpar| Configuration content is parsed. ok.",
  };
  EXPECT_EQ(log.With("configpar|"), expected);
}

TEST(KeyValueParser, UserInformationOfUrlsIsMaskedInTheLog) {
  struct Case {
    std::string key;
    std::string value;
    std::string logged;
  };
  const Case cases[] = {
      {"httpProxyUrl", "http://user:secret@proxy:3128", "http://***@proxy:3128"},
      // Passwords hold what a URL would encode.
      {"url", "http://user:pa/ss@proxy:3128", "http://***@proxy:3128"},
      {"url", "http://user:pa?ss@proxy:3128/x?y", "http://***@proxy:3128/x?y"},
      {"url", "https://user:pa#ss@proxy", "https://***@proxy"},
      {"url", "http://user:pa ss@proxy:3128", "http://***@proxy:3128"},
      {"url", "http://user:a /?#b@proxy", "http://***@proxy"},
      {"url", "http://us@er:p@ss@host", "http://***@host"},
      // Masking too much keeps every password out.
      {"url", "https://user@host/a@b?c=d@e#f@g", "https://***@g"},
      {"urls", "http://a:b@one;ftp://c@two/x", "http://***@two/x"},
      {"url", "http://proxy:3128/path@x", "http://***@x"},
      {"url", "see http://u:p@h for details", "see http://***@h for details"},
      {"url", "http://@host", "http://@host"},
      {"url", "http://proxy:3128/", "http://proxy:3128/"},
      {"url", "a@b http://proxy", "a@b http://proxy"},
      {"mail", "a@b.c", "a@b.c"},
      {"proxyPassword", "http://u:p@h", "***"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.logged, configparserlib::LoggableValue(c.key, c.value)) << c.value;
  }

  log_lines_t log;
  EXPECT_EQ(
      Parse("proxy=http://user:secret@proxy:3128\nproxy2='http://user:se #/?cret@proxy:3128'", true),
      (Map{{"proxy", "http://user:secret@proxy:3128"}, {"proxy2", "http://user:se #/?cret@proxy:3128"}}));
  EXPECT_EQ(log.With("cret"), std::vector<std::string>());
  EXPECT_EQ(1u, log.With("Parameter [proxy] with value [http://***@proxy:3128] has been read.").size());
  EXPECT_EQ(1u, log.With("Parameter [proxy2] with value [http://***@proxy:3128] has been read.").size());
}

std::map<std::string, std::string> ParseFile(const std::string& path, bool verbose = false) {
  const auto values = configparserlib::ParseKeyValueFile(path, verbose);
  return Map(values.begin(), values.end());
}

TEST(KeyValueParserFile, ReadsTheWholeFileAndParsesItsLines) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("release");
  std::ofstream(path, std::ios::binary) << "NAME=\"Oracle Solaris\"\r\nVERSION_ID=11.4\n# x=1\nEMPTY=";
  log_lines_t log;
  EXPECT_EQ(ParseFile(path), (Map{{"NAME", "Oracle Solaris"}, {"VERSION_ID", "11.4"}, {"EMPTY", ""}}));
  // The trace of a file ends without a success line.
  EXPECT_EQ(log.With("configpar|"),
            (std::vector<std::string>{"configpar| Configuration file [" + path + "] is parsed."}));

  const std::string empty = dir.file("empty");
  std::ofstream(empty).flush();
  EXPECT_TRUE(ParseFile(empty).empty());
}

TEST(KeyValueParserFile, AMissingFileFailsWithItsPath) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("missing");
  try {
    ParseFile(path);
    ADD_FAILURE();
  } catch (const exc::exc_base_t& e) {
    EXPECT_STREQ(("Configuration file \"" + path +
                  "\" does not exist.\n--tr:Failed to read configuration from file: " + path + ".")
                     .c_str(),
                 e.what());
  }
  // A directory is no readable file either.
  try {
    ParseFile(dir.path());
    ADD_FAILURE();
  } catch (const exc::exc_base_t& e) {
    const std::string text = e.what();
    EXPECT_NE(std::string::npos,
              text.find("\n--tr:Failed to read configuration from file: " + dir.path() + "."))
        << text;
  }
}

TEST(KeyValueParserNoThrow, FailuresBecomeOneWarningAndAnEmptyMap) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("missing");
  log_lines_t log;
  EXPECT_TRUE(configparserlib::ParseKeyValueFileNoThrow(path, true).empty());
  EXPECT_EQ(
      log.With("WARN|"),
      (std::vector<std::string>{"configpar| WARN|Failed to read configuration from file \"" + path + "\"."}));
  EXPECT_EQ(configparserlib::ParseKeyValueTextNoThrow("a=1\n", false).size(), 1u);

  const std::string release = dir.file("release");
  std::ofstream(release) << "ID=solaris\n";
  const auto values = configparserlib::ParseKeyValueFileNoThrow(release, false);
  EXPECT_EQ(Map(values.begin(), values.end()), (Map{{"ID", "solaris"}}));
}

}  // namespace
