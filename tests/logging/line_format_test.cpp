/*
 * Checks how a line format turns one record into text, once per text line. Each line gets a time
 * stamp, a thread column and a nine-character prefix, then a level tag, indentation and the text,
 * and ends in the terminator. Helpers split a record and, for mode 0, strip and verify the time
 * stamp and the calling thread's id, so most tests compare only what follows. Further tests cover
 * filters, modes 1 and 2, and time stamps under a fixed time zone.
 */
#include "logging/line_format.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/process_clock.h"
#include "logging/log_filter.h"
#include "support/time_zone.h"
#include "text/time_conversion.h"

namespace {

using logging::format::line_format_t;

const boost::shared_ptr<logging::log_filter_t> kNoFilter;

// A final '\n' closes the last line without adding an empty one: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> split_lines(const std::string& record) {
  std::vector<std::string> lines;
  std::string::size_type position = 0;
  while (position < record.size()) {
    const std::string::size_type end = record.find('\n', position);
    lines.push_back(record.substr(position, end - position));
    position = end + 1;
  }
  return lines;
}

// The part of a mode-0 line after the time stamp and the thread column, which are checked here too.
std::string after_thread(const std::string& line) {
  static const std::regex layout(R"(^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}\] < *(\d+)> (.*)$)");
  std::smatch match;
  // Returns a marker holding the whole line instead of failing, so a layout or thread mismatch
  // shows up in the caller's comparison along with the offending line.
  if (!std::regex_match(line, match, layout)) return "<no match: " + line + ">";
  if (match[1].str() != std::to_string(util::get_current_thread_id())) return "<wrong thread: " + line + ">";
  return match[2].str();
}

// Mode 0, '\n' terminator, no filter; each line is returned past its thread column.
std::vector<std::string> record_lines(const line_format_t& format, int32_t level, int32_t depth,
                                      const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : split_lines(format.format_record(0, level, depth, "\n", text, kNoFilter))) {
    lines.push_back(after_thread(line));
  }
  return lines;
}

TEST(LineFormat, MessageLineLayout) {
  const line_format_t format("dmn");
  const std::string record = format.format_record(0, 1, 0, "\n", "text", kNoFilter);
  ASSERT_EQ('\n', record.back());
  const std::string line = record.substr(0, record.size() - 1);
  EXPECT_TRUE(std::regex_match(
      line, std::regex(R"(^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}\] < *\d+> dmn      \| text$)")))
      << line;
  // The whole id, however wide (pthread ids here have nine or ten digits).
  EXPECT_EQ("dmn      | text", after_thread(line));
}

TEST(LineFormat, PrefixIsCutOrPaddedToNine) {
  struct Case {
    const char* name;
    const char* prefix;
  };
  // Longer names are cut ("wdrcommonlib" to "wdrcommon") and shorter ones padded with blanks. A
  // trailing blank, as in "dt ", counts as a character.
  const Case cases[] = {
      {"", "         | "},    {"dmn", "dmn      | "},       {"wdrcommonlib", "wdrcommon| "},
      {"dt ", "dt       | "}, {"123456789", "123456789| "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.prefix, line_format_t(c.name).get_prefix()) << c.name;
    EXPECT_EQ(std::vector<std::string>{std::string(c.prefix) + "x"},
              record_lines(line_format_t(c.name), 2, 0, "x"));
  }
  EXPECT_EQ("         | ", line_format_t().get_prefix());
  line_format_t format("first");
  format.set_prefix("second");
  EXPECT_EQ("second   | ", format.get_prefix());
  EXPECT_EQ(9u, line_format_t::get_prefix_width());
}

TEST(LineFormat, TagsAndIndentation) {
  const line_format_t format("dmn");
  // Level 4 tags its first line "ERR |" and level 3 "WARN|"; later lines of the record get ">>
  // |". Each depth level adds two blanks after the tag, so depth 3 gives six after the separator's
  // own blank. Levels 1 and 2 carry no tag, negative depth gives no indent, and empty text still
  // makes one line.
  EXPECT_EQ((std::vector<std::string>{"dmn      | ERR |a", "dmn      | >>  |b"}),
            record_lines(format, 4, 0, "a\nb"));
  EXPECT_EQ((std::vector<std::string>{"dmn      | WARN|  a", "dmn      | >>  |  b", "dmn      | >>  |  c"}),
            record_lines(format, 3, 1, "a\nb\nc"));
  EXPECT_EQ(std::vector<std::string>{"dmn      |       x"}, record_lines(format, 1, 3, "x"));
  EXPECT_EQ(std::vector<std::string>{"dmn      | x"}, record_lines(format, 2, -1, "x"));
  EXPECT_EQ(std::vector<std::string>{"dmn      | ERR |    "}, record_lines(format, 4, 2, ""));
}

TEST(LineFormat, SplittingIntoLines) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // Only one trailing '\n' is dropped, so "\n\n" gives two empty lines and "" gives one.
  const Case cases[] = {
      {"", {""}},         {"x\n", {"x"}}, {"\n", {""}}, {"a\n\nb", {"a", "", "b"}}, {"a\nb\n", {"a", "b"}},
      {"\n\n", {"", ""}},
  };
  const line_format_t format("cli");
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) expected.push_back("cli      | " + line);
    EXPECT_EQ(expected, record_lines(format, 2, 0, c.text)) << '"' << c.text << '"';
  }
}

TEST(LineFormat, TerminatorFollowsEveryLine) {
  const std::string record = line_format_t("dmn").format_record(0, 2, 0, "\r\n", "a\nb", kNoFilter);
  ASSERT_GE(record.size(), 4u);
  // Takes "| a\r\n" and drops two characters: the first line ends with the full terminator too,
  // not only the last.
  EXPECT_EQ("a\r\n", record.substr(record.find("| a"), 5).substr(2));
  EXPECT_EQ("b\r\n", record.substr(record.size() - 3));
}

// Keeps each text it is handed and returns it upper-cased; the cast to unsigned char keeps toupper
// defined for bytes above 127.
class upper_case_filter_t : public logging::log_filter_t {
 public:
  std::string apply(const std::string& text) override {
    seen.push_back(text);
    std::string result = text;
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
  }
  std::vector<std::string> seen;
};

TEST(LineFormat, FilterSeesOnlyTheTextOfEachLine) {
  const boost::shared_ptr<upper_case_filter_t> filter = boost::make_shared<upper_case_filter_t>();
  const std::string record = line_format_t("dmn").format_record(0, 4, 1, "\n", "one\ntwo", filter);
  // One call per text line with no prefix, tag or indentation; the output still has them around
  // the upper-cased text.
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), filter->seen);
  const std::vector<std::string> lines = split_lines(record);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("dmn      | ERR |  ONE", after_thread(lines[0]));
  EXPECT_EQ("dmn      | >>  |  TWO", after_thread(lines[1]));
}

TEST(LineFormat, LineModeTwoWritesOnlyTheLevelWord) {
  struct Case {
    int32_t level;
    const char* record;
  };
  // Mode 2 drops time stamp, thread and prefix. Levels 1 and 2 read "Info", 3 "Warning" and 4
  // "Error", each in an eleven-character column, while level 7 has only two blanks.
  const Case cases[] = {
      {1, "Info       a\nInfo       b\n"},
      {2, "Info       a\nInfo       b\n"},
      {3, "Warning    a\nWarning    b\n"},
      {4, "Error      a\nError      b\n"},
      {7, "  a\n  b\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.record, line_format_t("dmn").format_record(2, c.level, 1, "\n", "a\nb", kNoFilter))
        << c.level;
  }
}

TEST(LineFormat, OtherLineModesWriteShortThreadLevelWordAndNumber) {
  char thread[3];
  // Mode 1 shows the last two decimal digits of the thread id, zero padded; three bytes hold them
  // and the null.
  std::snprintf(thread, sizeof(thread), "%02u", util::get_current_thread_id() % 100);
  struct Case {
    int32_t level;
    const char* tail;
  };
  const Case cases[] = {
      {0, "   Info (5)    x"}, {1, "   Info (6)    x"}, {2, "   Info (3)    x"},
      {3, "Warning (3)    x"}, {4, "  Error (3)    x"},
  };
  for (const Case& c : cases) {
    const std::string record = line_format_t("dmn").format_record(1, c.level, 0, "\n", "x", kNoFilter);
    // Each tail's parentheses are escaped ("$&" repeats the matched one after a backslash) so they
    // match literally.
    const std::regex layout(std::string(R"(^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}\]    <)") + thread +
                            "> " + std::regex_replace(c.tail, std::regex(R"([()])"), R"(\$&)") + "\n$");
    EXPECT_TRUE(std::regex_match(record, layout)) << record;
  }
}

class LineFormatTimeStamp : public ::testing::Test {
 private:
  scoped_time_zone_t m_zone{"CET-1CEST,0/0,J365/25"};  // summer time all year: two hours east
};

TEST_F(LineFormatTimeStamp, LocalTimeWithThreeDigitMilliseconds) {
  struct tm utc = {};
  utc.tm_year = 124;
  utc.tm_mon = 2;
  utc.tm_mday = 5;
  utc.tm_hour = 12;
  utc.tm_min = 7;
  utc.tm_sec = 9;
  const time_t seconds = static_cast<time_t>(*util::tm_to_unix_time(utc));
  // tm_year 124 and tm_mon 2 mean March 2024, and 12:07:09 UTC reads 14:07:09 two hours east. The
  // second argument is microseconds cut to milliseconds: 7999 gives 007, 42000 gives 042.
  EXPECT_EQ("[05.03.2024 14:07:09.007] ", logging::format::detail::format_time_stamp(seconds, 7999));
  EXPECT_EQ("[05.03.2024 14:07:09.042] ", logging::format::detail::format_time_stamp(seconds, 42000));
  EXPECT_EQ("TIME ---", logging::format::detail::format_time_stamp(std::numeric_limits<time_t>::max(), 0));

  std::ostringstream coarse;
  // The seconds-only stamp has no milliseconds and ends in "] ".
  line_format_t::write_time_stamp_seconds(coarse);
  EXPECT_TRUE(std::regex_match(coarse.str(), std::regex(R"(^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\] $)")))
      << coarse.str();
}

}  // namespace
