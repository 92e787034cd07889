/*
 * Tests CDateTime's month queries: day of week with Sunday as 0, week index and week count with
 * weeks running Monday to Sunday, last day of the month, and the list of days falling on a given
 * weekday. It also checks that a refusal's message carries one "--tr:" trace line for each layer
 * that failed, in order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "text/date_time.h"

namespace {

// timegm reads the fields as UTC, with years counted from 1900 and months from 0, so the value is
// midnight UTC of that date, flagged as UTC.
CDateTime utc_date(int year, int month, int day) {
  struct tm fields {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  return CDateTime(timegm(&fields), true);
}

TEST(CDateTimeMonth, WeeksRunMondayToSunday) {
  struct Case {
    CDateTime date;
    uint64_t day_of_week;
    uint64_t week_of_month;
    uint64_t weeks_in_month;
    uint64_t last_day;
  };
  // February 2021 starts on a Monday and has 28 days, so it spans exactly 4 weeks. Sunday
  // 2020-03-01 sits alone in week 1 and Monday the 2nd starts week 2, giving March 2020 six weeks.
  // 1900 has no February 29 and 2000 does. CDateTime(true) reads as 1970-01-01, a Thursday.
  const Case cases[] = {
      {utc_date(2021, 2, 15), 1, 3, 4, 28}, {utc_date(2020, 2, 10), 1, 3, 5, 29},
      {utc_date(1900, 2, 10), 6, 2, 5, 28}, {utc_date(2000, 2, 10), 4, 2, 5, 29},
      {utc_date(2020, 3, 1), 0, 1, 6, 31},  {utc_date(2020, 3, 2), 1, 2, 6, 31},
      {CDateTime(true), 4, 1, 5, 31},
  };
  for (const auto& c : cases) {
    const std::string name = c.date.ToString();
    EXPECT_EQ(c.day_of_week, c.date.GetDayOfWeek()) << name;
    EXPECT_EQ(c.week_of_month, c.date.GetWeekOfMonth()) << name;
    EXPECT_EQ(c.weeks_in_month, c.date.GetWeeksInMonth()) << name;
    EXPECT_EQ(c.last_day, c.date.GetLastDayOfMonth()) << name;
  }
}

TEST(CDateTimeMonth, DaysByDayOfWeek) {
  const CDateTime may = utc_date(2021, 5, 20);  // the 1st is a Saturday
  const std::vector<uint64_t> sundays{2, 9, 16, 23, 30};
  EXPECT_EQ(sundays, may.GetDaysOfMonthByDayOfWeek(0));
  // 7 is accepted as Sunday as well as 0.
  EXPECT_EQ(sundays, may.GetDaysOfMonthByDayOfWeek(7));
  EXPECT_EQ((std::vector<uint64_t>{1, 8, 15, 22, 29}), may.GetDaysOfMonthByDayOfWeek(6));
  EXPECT_EQ((std::vector<uint64_t>{3, 10, 17, 24, 31}), may.GetDaysOfMonthByDayOfWeek(1));
}

TEST(CDateTimeMonth, RefusalsCarryTheTraceEntries) {
  struct Case {
    const char* name;
    void (*call)(const CDateTime&);
    std::string traces;
  };
  const std::string month_info = "\n--tr:CDateTime: Failed to get month info.";
  const Case cases[] = {
      {"GetDayOfWeek", [](const CDateTime& t) { t.GetDayOfWeek(); },
       month_info + "\n--tr:CDateTime: Failed to get today's day of week."},
      {"GetWeekOfMonth", [](const CDateTime& t) { t.GetWeekOfMonth(); },
       month_info + "\n--tr:CDateTime: Failed to get index of current week in month."},
      {"GetWeeksInMonth", [](const CDateTime& t) { t.GetWeeksInMonth(); },
       month_info + "\n--tr:CDateTime: Failed to get number of weeks for current month."},
      {"GetLastDayOfMonth", [](const CDateTime& t) { t.GetLastDayOfMonth(); },
       month_info + "\n--tr:CDateTime: Failed to get last day number for current month."},
      {"GetDaysOfMonthByDayOfWeek", [](const CDateTime& t) { t.GetDaysOfMonthByDayOfWeek(1); },
       "\n--tr:CDateTime: Failed to get days of month by day of week."},
  };
  // Year 10000 lies outside the accepted 1400..9999 range. The first four queries add the shared
  // month-info trace line before their own, while GetDaysOfMonthByDayOfWeek adds only its own.
  const CDateTime year_10000 = utc_date(10000, 6, 1);
  for (const auto& c : cases) {
    try {
      c.call(year_10000);
      ADD_FAILURE() << c.name;
    } catch (const exc::runtime_exc_t& e) {
      EXPECT_EQ("Year is out of valid range: 1400..9999" + c.traces, std::string(e.what())) << c.name;
    }
  }
  try {
    // A weekday above 7 is refused before any month lookup.
    utc_date(2021, 5, 20).GetDaysOfMonthByDayOfWeek(8);
    ADD_FAILURE();
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_EQ(
        "Day of week is out of range 0..7: [8].\n--tr:CDateTime: Failed to get days of month by day of week.",
        std::string(e.what()));
  }
}

}  // namespace
