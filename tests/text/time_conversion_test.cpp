/*
 * Tests conversions between seconds since the epoch and broken-down struct tm values.
 * tm_to_unix_time takes out-of-range fields and any int year. The UTC and local breakdowns report
 * times beyond the calendar as false, an empty pointer, empty text or exc::runtime_exc_t,
 * depending on the overload. The TimeZoneTest fixture sets a POSIX TZ string for the local-time,
 * bias and ctime cases.
 */
#include "text/time_conversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <regex>
#include <string>

#include "exc/runtime_exc.h"
#include "support/time_zone.h"
#include "text/unicode_to_utf8.h"

namespace {

// Takes a calendar year and a month counted from 1, and stores them as struct tm wants them: years
// since 1900 and months from 0. All fields not given are zero.
struct tm make_tm(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  struct tm value = {};
  value.tm_year = year - 1900;
  value.tm_mon = month - 1;
  value.tm_mday = day;
  value.tm_hour = hour;
  value.tm_min = minute;
  value.tm_sec = second;
  return value;
}

// Sets a POSIX TZ string for the test and puts the previous zone back.
class TimeZoneTest : public ::testing::Test {
 protected:
  // Each call installs a new zone through m_zone, so one test can walk through several zones in
  // turn.
  void use_zone(const char* zone) { m_zone.set(zone); }

 private:
  scoped_time_zone_t m_zone;
};

TEST(TmToUnixTime, CalendarTable) {
  struct Case {
    struct tm time;
    int64_t seconds;
  };
  // 2000-03-01 12:30:15 is 951913815 seconds; the breakdown test reverses the same value. One
  // second before the epoch gives -1, so negative results are normal. 2400-02-29 exists because
  // 2400 is divisible by 400, while 1900 is not a leap year.
  const Case cases[] = {
      {make_tm(1970, 1, 1), 0},
      {make_tm(1969, 12, 31, 23, 59, 59), -1},
      {make_tm(2400, 2, 29), 13574563200LL},
      {make_tm(2000, 3, 1, 12, 30, 15), 951913815LL},
      {make_tm(1900, 3, 1), -2203891200LL},
      // Fields are not normalised: month 13 of 2020 is January 2021, day 0 the last day of February.
      {make_tm(2020, 13, 1), 1609459200LL},
      {make_tm(2021, 3, 0), 1614470400LL},
  };
  for (const Case& c : cases) {
    const std::optional<int64_t> seconds = util::tm_to_unix_time(c.time);
    ASSERT_TRUE(seconds.has_value()) << c.seconds;
    EXPECT_EQ(c.seconds, *seconds);
    EXPECT_EQ(c.seconds, util::tm_to_unix_time_checked(c.time));
  }
}

TEST(TmToUnixTime, EveryThirtyTwoBitYearIsInRange) {
  // tm_year holds the extreme int values, and the 64-bit result still has room for both ends.
  struct tm latest = make_tm(0, 12, 31, 23, 59, 59);
  latest.tm_year = std::numeric_limits<int>::max();
  struct tm earliest = make_tm(0, 1, 1);
  earliest.tm_year = std::numeric_limits<int>::min();
  EXPECT_TRUE(util::tm_to_unix_time(latest).has_value());
  EXPECT_TRUE(util::tm_to_unix_time(earliest).has_value());
  EXPECT_LT(*util::tm_to_unix_time(earliest), 0);
}

TEST(UtcBreakdown, FillingAndSharedForms) {
  struct tm filled;
  // The fields come back in struct tm terms: year 100 is 2000 and month 2 is March.
  ASSERT_TRUE(util::get_utc_tm(951913815, filled));
  EXPECT_EQ(100, filled.tm_year);
  EXPECT_EQ(2, filled.tm_mon);
  EXPECT_EQ(1, filled.tm_mday);
  EXPECT_EQ(12, filled.tm_hour);
  EXPECT_EQ(30, filled.tm_min);
  EXPECT_EQ(15, filled.tm_sec);

  const boost::shared_ptr<struct tm> shared = util::get_utc_tm(0);
  ASSERT_TRUE(shared);
  EXPECT_EQ(70, shared->tm_year);
  EXPECT_EQ(0, util::to_utc_tm(0)->tm_hour);
}

TEST(UtcBreakdown, SecondsBeyondTheCalendarFailEveryWay) {
  // The largest time_t lies past any year struct tm can hold, so every overload reports failure in
  // its own way. The throwing ones put the raw second count in the message.
  const time_t too_far = std::numeric_limits<time_t>::max();
  struct tm filled;
  EXPECT_FALSE(util::get_utc_tm(too_far, filled));
  EXPECT_FALSE(util::get_utc_tm(too_far));
  EXPECT_FALSE(util::get_local_tm(too_far, filled));
  EXPECT_FALSE(util::get_local_tm(too_far));
  EXPECT_EQ("", util::ctime_text(too_far));
  try {
    util::to_utc_tm(too_far);
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Failed to convert DateTime to calendar time. Time: 9223372036854775807", e.what());
  }
  try {
    util::to_local_tm(too_far, filled);
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Failed to convert DateTime to local time. Time: 9223372036854775807", e.what());
  }
}

TEST_F(TimeZoneTest, LocalBreakdownUsesTheZone) {
  // In POSIX TZ strings the sign is inverted, so "IST-5:30" is five and a half hours ahead of UTC,
  // and the epoch reads 05:30 locally.
  use_zone("IST-5:30");
  struct tm local;
  ASSERT_TRUE(util::get_local_tm(0, local));
  EXPECT_EQ(5, local.tm_hour);
  EXPECT_EQ(30, local.tm_min);
  EXPECT_EQ(30, util::to_local_tm(0)->tm_min);
}

TEST_F(TimeZoneTest, BiasIsMinusTheOffsetWithoutAnExtraSummerHour) {
  struct Case {
    const char* zone;
    int64_t bias;
  };
  // The bias is what must be added to local time to reach UTC: "EST5" gives 300 and "NST3:30"
  // gives 210. In the last zone the standard -60 plus one summer hour gives -120, with the summer
  // hour counted once.
  const Case cases[] = {
      {"UTC0", 0},
      {"IST-5:30", -330},
      {"EST5", 300},
      {"NST3:30", 210},
      {"CET-1CEST,0/0,J365/25", -120},  // summer time all year
  };
  for (const Case& c : cases) {
    use_zone(c.zone);
    EXPECT_EQ(c.bias, util::get_utc_bias_minutes()) << c.zone;
  }
}

TEST_F(TimeZoneTest, CtimeTextKeepsItsLineFeed) {
  use_zone("UTC0");
  // ctime's fixed format ends in a line feed, which ctime_text keeps.
  EXPECT_EQ("Thu Jan  1 00:00:00 1970\n", util::ctime_text(0));
}

TEST(TimeStamps, LocalStampPadsEveryField) {
  // The stamp is day.month.year with every field zero-padded, and the year is padded to four
  // digits, so 999 prints as 0999.
  EXPECT_EQ("01.03.2021 07:08:09", util::detail::format_time_stamp(make_tm(2021, 3, 1, 7, 8, 9)));
  EXPECT_EQ("31.12.0999 23:59:59", util::detail::format_time_stamp(make_tm(999, 12, 31, 23, 59, 59)));
  EXPECT_TRUE(
      std::regex_match(util::get_local_time_stamp(), std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)")));
}

TEST(TimeStamps, CurrentUtcIsoTime) {
  // The two time() readings bracket the call. The parsed UTC text, turned back into seconds, must
  // fall between them at whole-second resolution.
  const time_t before = ::time(nullptr);
  const std::string text = util::unicode_to_utf8(util::get_current_utc_iso_time());
  const time_t after = ::time(nullptr);
  ASSERT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << text;
  struct tm parsed = {};
  ASSERT_NE(nullptr, ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parsed));
  const int64_t seconds = *util::tm_to_unix_time(parsed);
  EXPECT_LE(before, seconds);
  EXPECT_GE(after, seconds);
}

}  // namespace
