// The month calendar of CDateTime: weeks run Monday to Sunday, weekdays come from Boost's Gregorian
// calendar.
#include <boost/date_time/gregorian/gregorian.hpp>

#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/checked_cast.h"
#include "text/date_time.h"

namespace {

// Computed in full by month_info for the date's UTC reading; each public getter keeps a single
// field.
struct month_info_t {
  uint64_t day_of_week;  // Sunday 0
  uint64_t week_of_month;
  uint64_t weeks_in_month;
  uint64_t last_day;
};

// The calendar's own checks, in this order: day, month, then the year's low 16 bits, then the whole
// year against 16 bits.
boost::gregorian::date make_date(uint64_t year, uint8_t month, uint8_t day) {
  const boost::gregorian::greg_day checked_day(day);
  const boost::gregorian::greg_month checked_month(month);
  // The cast keeps only the low 16 bits, so the year check here sees a truncated year; the
  // checked_cast on the next line is what rejects the larger years.
  const boost::gregorian::greg_year checked_year(static_cast<unsigned short>(year));
  util::checked_cast<uint16_t>(year);
  return boost::gregorian::date(checked_year, checked_month, checked_day);
}

uint64_t days_in_month(uint64_t year, uint8_t month) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      // Gregorian leap rule: 2000 gives 29 days, 1900 gives 28.
      return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
    default:
      return 31;
  }
}

uint64_t weeks_covering(uint64_t offset, uint64_t days) {
  // Counts Monday-to-Sunday rows: 4 leading days and 31 days give ceil(35 / 7) = 5 weeks.
  return static_cast<uint64_t>(std::ceil(static_cast<double>(offset + days) / 7.0));
}

month_info_t month_info(const CDateTime& time) {
  try {
    uint64_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    time.GetDate(year, month, day);
    const boost::gregorian::date date = make_date(year, month, day);
    const boost::gregorian::date first(date.year(), date.month(), 1);
    const uint64_t first_weekday = first.day_of_week().as_number();
    // Days of the first row before the 1st, counted from Monday: a month starting on Sunday (0)
    // has 6, one starting on Friday (5) has 4.
    const uint64_t monday_offset = first_weekday == 0 ? 6 : first_weekday - 1;
    month_info_t info{};
    info.day_of_week = date.day_of_week().as_number();
    info.last_day = days_in_month(year, month);
    // For May 2020 (starts Friday, offset 4): weeks_in_month = ceil(35 / 7) = 5, day 1 is week 1,
    // and Monday the 4th is week ceil(8 / 7) = 2.
    info.weeks_in_month = weeks_covering(monday_offset, info.last_day);
    info.week_of_month = weeks_covering(monday_offset, day);
    return info;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get month info.", "CDateTime", e);
  }
}

template <class Field>
uint64_t month_item(const CDateTime& time, const char* trace, Field field) {
  try {
    // month_info adds its own trace entry, so a failure carries both it and this getter's message.
    return field(month_info(time));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1(trace, "CDateTime", e);
  }
}

}  // namespace

uint64_t CDateTime::GetDayOfWeek() const {
  return month_item(*this, "%1: Failed to get today's day of week.",
                    [](const month_info_t& info) { return info.day_of_week; });
}

uint64_t CDateTime::GetWeekOfMonth() const {
  return month_item(*this, "%1: Failed to get index of current week in month.",
                    [](const month_info_t& info) { return info.week_of_month; });
}

uint64_t CDateTime::GetWeeksInMonth() const {
  return month_item(*this, "%1: Failed to get number of weeks for current month.",
                    [](const month_info_t& info) { return info.weeks_in_month; });
}

uint64_t CDateTime::GetLastDayOfMonth() const {
  return month_item(*this, "%1: Failed to get last day number for current month.",
                    [](const month_info_t& info) { return info.last_day; });
}

std::vector<uint64_t> CDateTime::GetDaysOfMonthByDayOfWeek(uint32_t dayOfWeek) const {
  try {
    // Above 7 the first-day arithmetic would give days that share no weekday.
    if (dayOfWeek > 7) {
      throw exc::runtime_exc_t("Day of week is out of range 0..7: [{}].", dayOfWeek);
    }
    uint64_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    GetDate(year, month, day);
    const boost::gregorian::date date = make_date(year, month, day);
    const boost::gregorian::date first(date.year(), date.month(), 1);
    const uint64_t sunday_based = first.day_of_week().as_number();
    // Turns the Sunday-based number into Monday 1 .. Sunday 7, the same scale as the wanted day
    // below.
    const uint64_t first_weekday = sunday_based == 0 ? 7 : sunday_based;  // Monday 1 .. Sunday 7
    // Both 0 and 7 mean Sunday.
    const uint64_t wanted = dayOfWeek == 0 ? 7 : dayOfWeek;
    uint64_t first_match = 1;
    // May 2020 starts on Friday (5): wanted Monday (1) gives 1 + 8 - 5 = 4, so 4, 11, 18, 25;
    // wanted Sunday (7) gives 7 + 1 - 5 = 3, so 3, 10, 17, 24, 31. Equal weekdays leave day 1.
    if (first_weekday < wanted) {
      first_match = wanted + 1 - first_weekday;
    } else if (first_weekday > wanted) {
      first_match = wanted + 8 - first_weekday;
    }
    std::vector<uint64_t> days;
    const uint64_t last_day = days_in_month(year, month);
    for (uint64_t match = first_match; match <= last_day; match += 7) days.push_back(match);
    return days;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get days of month by day of week.", "CDateTime", e);
  }
}
