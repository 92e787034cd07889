/*
 * Implements TimeSpan, a signed count of seconds built from seconds, minutes, hours, days or a
 * CDateTime's effective Unix seconds. The count is split into parts by truncating division,
 * compared directly, and written either as a clock text or through strftime. The static
 * UnitsBetween counts unit boundaries crossed between two second values, and its CDateTime form
 * first moves local readings to UTC through the helper utc_seconds.
 */
#include "text/time_span.h"

#include <ctime>
#include <iomanip>
#include <limits>
#include <sstream>

#include "exc/runtime_exc.h"
#include "text/date_time.h"
#include "text/time_conversion.h"

namespace {

// Fixed lengths, with no leap seconds and no summer-time days; every conversion in this file is a
// plain multiplication or a truncating division by one of these.
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerDay = 86400;

// A local reading moved to UTC the way CDateTime::ToUtc moves it, so that a local value and the UTC
// value of one instant count the same.
int64_t utc_seconds(const CDateTime& time) {
  const int64_t seconds = time.GetUnixTime();
  return time.IsUtc() ? seconds : seconds - CDateTime::GetUtcOffsetSeconds();
}

// std::setw applies to one insertion only, so it is set on every call, while the '0' fill stays
// set. A value wider than two digits is written whole, as 25 hours is in "25:00:00".
void write_clock_part(std::ostringstream& out, int64_t value) {
  out << std::setw(2) << std::setfill('0') << value;
}

}  // namespace

TimeSpan::TimeSpan(int64_t seconds) : m_seconds(seconds) {}

TimeSpan::TimeSpan(const CDateTime& time) : m_seconds(time.GetUnixTime()) {}

TimeSpan TimeSpan::FromDateTime(const CDateTime& time) { return TimeSpan(time); }

TimeSpan TimeSpan::FromSeconds(int64_t seconds) { return TimeSpan(seconds); }

TimeSpan TimeSpan::FromMinutes(int64_t minutes) { return TimeSpan(minutes * kSecondsPerMinute); }

TimeSpan TimeSpan::FromHours(int64_t hours) { return TimeSpan(hours * kSecondsPerHour); }

TimeSpan TimeSpan::FromDays(int64_t days) { return TimeSpan(days * kSecondsPerDay); }

int64_t TimeSpan::GetTotalSeconds() const { return m_seconds; }

// Truncates toward zero: 119 s gives 1 minute and -119 s gives -1.
int64_t TimeSpan::GetTotalMinutes() const { return m_seconds / kSecondsPerMinute; }

int64_t TimeSpan::GetTotalHours() const { return m_seconds / kSecondsPerHour; }

int64_t TimeSpan::GetTotalDays() const { return m_seconds / kSecondsPerDay; }

// Example with 90061 s: 1 day (86400), rest 3661; then 1 hour, rest 61; then 1 minute and 1
// second. Subtracting the product gives the same signed remainder as %.
void TimeSpan::Split(int64_t& days, int64_t& hours, int64_t& minutes, int64_t& seconds) const {
  days = m_seconds / kSecondsPerDay;
  int64_t rest = m_seconds - days * kSecondsPerDay;
  hours = rest / kSecondsPerHour;
  rest -= hours * kSecondsPerHour;
  minutes = rest / kSecondsPerMinute;
  seconds = rest - minutes * kSecondsPerMinute;
}

// With 90000 s the rest is 3600, so hours are 1 + 1 * 24 = 25 and minutes and seconds are 0. With
// -90000 s the rest is -3600 and hours are -1 + -1 * 24 = -25, so every part keeps the span's
// sign.
void TimeSpan::SplitHours(int64_t& hours, int64_t& minutes, int64_t& seconds) const {
  int64_t rest = m_seconds % kSecondsPerDay;
  hours = rest / kSecondsPerHour + (m_seconds / kSecondsPerDay) * 24;
  rest -= (rest / kSecondsPerHour) * kSecondsPerHour;
  minutes = rest / kSecondsPerMinute;
  seconds = rest - minutes * kSecondsPerMinute;
}

bool TimeSpan::operator<(const TimeSpan& other) const { return m_seconds < other.m_seconds; }

bool TimeSpan::operator>(const TimeSpan& other) const { return m_seconds > other.m_seconds; }

bool TimeSpan::operator<=(const TimeSpan& other) const { return m_seconds <= other.m_seconds; }

bool TimeSpan::operator>=(const TimeSpan& other) const { return m_seconds >= other.m_seconds; }

// Truncation ties the count to where the boundaries fall. a=125, b=55, unit=60 gives 2 - 0 = 2
// though only 70 s passed. a=30, b=-30 gives 0 - 0 = 0, because the unit on each side of zero maps
// to 0.
int64_t TimeSpan::UnitsBetween(int64_t a, int64_t b, int64_t unit) {
  if (unit == 0) {
    throw exc::runtime_exc_t("Unable to count units between [{}] and [{}] seconds: the unit is 0.", a, b);
  }
  // INT64_MIN / -1 traps; the quotient of that pair is the count itself negated, which does not fit.
  if (unit == -1 && (a == std::numeric_limits<int64_t>::min() || b == std::numeric_limits<int64_t>::min())) {
    throw exc::runtime_exc_t(
        "Unable to count units between [{}] and [{}] seconds: the quotient by the unit [{}] does not fit "
        "64 bits.",
        a, b, unit);
  }
  return a / unit - b / unit;
}

// Both readings pass through utc_seconds, which starts from GetUnixTime, so an invalid date-time
// counts from 0 seconds.
int64_t TimeSpan::UnitsBetween(const CDateTime& a, const CDateTime& b, int64_t unit) {
  return UnitsBetween(utc_seconds(a), utc_seconds(b), unit);
}

std::string TimeSpan::ToClockString(const std::string& separator) const {
  std::ostringstream out;
  int64_t hours = 0;
  int64_t minutes = 0;
  int64_t seconds = 0;
  // -90 s splits to 0, -1 and -30; the block below then writes "-" followed by 00, 01 and 30.
  SplitHours(hours, minutes, seconds);
  if (m_seconds < 0) {
    // Parts of a negative span are all zero or negative; writing their magnitudes after one sign
    // keeps the text readable ("00:-1:-30" otherwise). The magnitude of the smallest count does not
    // fit, hence the negation part by part.
    out << '-';
    hours = -hours;
    minutes = -minutes;
    seconds = -seconds;
  }
  write_clock_part(out, hours);
  out << separator;
  write_clock_part(out, minutes);
  out << separator;
  write_clock_part(out, seconds);
  return out.str();
}

std::string TimeSpan::ToString(const std::string& format) const {
  struct tm time {};
  // to_utc_tm throws when the seconds cannot be broken down, so past this line the fields are
  // filled. For example, 90000 s breaks down as 1970-01-02 01:00:00.
  util::to_utc_tm(static_cast<time_t>(m_seconds), time);
  const std::optional<std::string> text = util::strftime_text(time, format);
  if (!text) {
    throw exc::runtime_exc_t("Failed convert TimeSpan to string using format [%1].", format);
  }
  return *text;
}
