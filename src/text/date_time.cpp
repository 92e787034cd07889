/*
 * Implements CDateTime, which holds a seconds count, nanoseconds from 0 to 999999999, and a flag
 * that tells UTC from local time. A local value stores the local wall clock encoded as if it were
 * UTC: local_tm's fields are turned into seconds by date_time_calendar_seconds, so every calendar
 * getter reads its fields through gmtime_r whatever the flag says. Setters go through
 * ChangeCalendar, which splits the seconds into fields, validates and stores the changed ones, and
 * re-encodes them. Comparisons and arithmetic work on GetUnixTime, which reads 0 for an invalid
 * value, and most methods rethrow failures with a "CDateTime:" trace entry.
 */
#include "text/date_time.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cerrno>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/checked_cast.h"
#include "text/time_span.h"
#include "text/value_conversions.h"

namespace {

// Prefix of each trace entry this file adds through rethrow_with_trace_fmt1 and
// rethrow_with_trace_fmt2.
const char kClassName[] = "CDateTime";

// Largest nanoseconds a CDateTime holds; the constructors, SetNanoseconds and make_checked refuse
// anything above it.
const int64_t kMaxNanoseconds = 999999999;
// Carry unit for operator+ and borrow unit for operator-.
const int64_t kNanosecondsPerSecond = 1000000000;
// File-time ticks are 100 ns, so there are 10^7 per second; FromFileTime turns the tick remainder
// into nanoseconds by multiplying by 100.
const uint64_t kTicksPerSecond = 10000000;
const uint64_t kEpochTicks = 116444736000000000ULL;  // 1970-01-01 in ticks since 1601-01-01
// The same epoch distance in seconds: 11644473600 × 10^7 equals kEpochTicks, so FromFileTime and
// ToFileTime invert each other down to 100 ns.
const int64_t kEpochFileTimeSeconds = 11644473600LL;
// Upper bound that store_year accepts and prints in its message.
const uint64_t kMaxYear = 292277026596ULL;

// Local time of the C library's zone. The C library's localtime_r reads TZ only once unless tzset()
// is called, so a changed zone takes effect after tzset().
boost::shared_ptr<struct tm> local_tm(time_t seconds) {
  boost::shared_ptr<struct tm> result;
  try {
    result = boost::make_shared<struct tm>();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to convert struct tm to UNIX time.", e);
  }
  if (localtime_r(&seconds, result.get()) == nullptr) {
    // Copied at once, before building the exception can overwrite errno.
    const int error = errno;
    throw posix::errno_exc_t("Failed to convert UNIX time to local struct tm", error);
  }
  return result;
}

// The three-argument constructor's refusal, also met by sums and differences of nanoseconds that the
// binary reader stored unchecked.
[[noreturn]] void throw_nanoseconds_exceeded(int64_t seconds, int64_t nanoseconds) {
  throw exc::runtime_exc_t(
      "Unable to create CDateTime object: nanoseconds limit exceeded. Time: [{}], "
      "nanoseconds: [{}]",
      seconds, nanoseconds);
}

// Takes signed nanoseconds so that a negative borrow or an oversized sum is refused instead of
// wrapping into uint32_t; after the check, the cast below loses nothing.
CDateTime make_checked(int64_t seconds, int64_t nanoseconds, bool utc) {
  if (nanoseconds < 0 || nanoseconds > kMaxNanoseconds) throw_nanoseconds_exceeded(seconds, nanoseconds);
  return CDateTime(seconds, static_cast<uint32_t>(nanoseconds), utc);
}

// Shifts seconds by a span using the compiler's overflow builtins. On overflow it throws instead
// of wrapping, and the message prints the span with a leading '-' when subtracting.
int64_t add_span(int64_t seconds, int64_t span, bool subtract) {
  int64_t result = 0;
  const bool overflow = subtract ? __builtin_sub_overflow(seconds, span, &result)
                                 : __builtin_add_overflow(seconds, span, &result);
  if (overflow) {
    throw exc::runtime_exc_t(
        "Unable to shift CDateTime by TimeSpan: seconds out of range. Time: [{}], "
        "span: [{}]",
        seconds, subtract ? "-" + std::to_string(span) : std::to_string(span));
  }
  return result;
}

// Decimal text of a field; because the parameter is uint64_t, a uint8_t prints as digits rather
// than as a character.
std::string number(uint64_t value) { return std::to_string(value); }

}  // namespace

namespace util {

// A failing gmtime_r throws posix::errno_exc_t carrying the errno it left.
boost::shared_ptr<struct tm> date_time_utc_tm(time_t seconds) {
  boost::shared_ptr<struct tm> result = boost::make_shared<struct tm>();
  if (gmtime_r(&seconds, result.get()) == nullptr) {
    const int error = errno;
    throw posix::errno_exc_t("Failed to convert UNIX time to struct tm", error);
  }
  return result;
}

// Inverse of gmtime_r that neither calls the C library nor reads tm_isdst: it counts days from
// 1970-01-01 in the proleptic Gregorian calendar. The year is shifted to begin in March so that
// the leap day closes it. era is a 400-year block of 146097 days, yoe is the year within it, doy
// is the day counted from 1 March, doe is the day within the era, and 719468 is the number of days
// from 0000-03-01 to 1970-01-01. Example, 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080,
// days 584388 + 135080 - 719468 = 0.
int64_t date_time_calendar_seconds(const struct tm& time) {
  const int64_t m = static_cast<int64_t>(time.tm_mon) + 1;
  const int64_t y = static_cast<int64_t>(time.tm_year) + 1900 - (m <= 2 ? 1 : 0);
  // Floor division, so years before 0 fall into the earlier era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = m > 2 ? m - 3 : m + 9;
  // (153 * mp + 2) / 5 gives the days before each month counted from March (0, 31, 61, ...).
  // tm_mday is added unchecked, so 31 April comes out as 1 May.
  const int64_t doy = (153 * mp + 2) / 5 + time.tm_mday - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  // Hours, minutes and seconds are added linearly, so tm_sec 60 lands on the next minute.
  return days * 86400 + static_cast<int64_t>(time.tm_hour) * 3600 + static_cast<int64_t>(time.tm_min) * 60 +
         time.tm_sec;
}

}  // namespace util

// ---- construction

CDateTime::CDateTime(bool utc) : m_seconds(0), m_nanoseconds(0), m_utc(utc) {}

// No range check: any time_t is stored, and a value of 0 later reads as invalid.
CDateTime::CDateTime(time_t seconds, bool utc) : m_seconds(seconds), m_nanoseconds(0), m_utc(utc) {}

CDateTime::CDateTime(time_t seconds, uint32_t nanoseconds, bool utc)
    : m_seconds(seconds), m_nanoseconds(nanoseconds), m_utc(utc) {
  if (nanoseconds > kMaxNanoseconds) throw_nanoseconds_exceeded(seconds, nanoseconds);
}

// checked_cast throws for a negative tv_nsec, or one beyond uint32_t, before the delegated
// constructor's 999999999 check runs.
CDateTime::CDateTime(const timespec& time, bool utc)
    : CDateTime(time.tv_sec, util::checked_cast<uint32_t>(time.tv_nsec), utc) {}

// Reads the fields as UTC calendar values whatever utc says. wDayOfWeek is never read, and
// tm_isdst has no effect because date_time_calendar_seconds ignores it. Out-of-range days, hours,
// minutes and seconds are not refused; they carry over linearly.
CDateTime::CDateTime(const SYSTEMTIME& time, bool utc) : m_seconds(0), m_nanoseconds(0), m_utc(utc) {
  struct tm fields = {};
  fields.tm_year = time.wYear - 1900;
  fields.tm_mon = time.wMonth - 1;
  fields.tm_mday = time.wDay;
  fields.tm_hour = time.wHour;
  fields.tm_min = time.wMinute;
  fields.tm_sec = time.wSecond;
  fields.tm_isdst = -1;
  m_seconds = util::date_time_calendar_seconds(fields);
  // Checked after m_seconds is computed so the message can show it; 250 ms becomes 250000000 ns.
  if (time.wMilliseconds >= 1000) {
    throw exc::runtime_exc_t(
        "Unable to create CDateTime object: milliseconds limit exceeded. Time: [{}], milliseconds: [{}]",
        m_seconds, time.wMilliseconds);
  }
  m_nanoseconds = static_cast<uint32_t>(time.wMilliseconds) * 1000000;
}

CDateTime CDateTime::FromUnixTime(time_t seconds, bool utc) { return CDateTime(seconds, utc); }

// timespec and SYSTEMTIME input is always taken as UTC, while FromUnixTime lets the caller choose.
CDateTime CDateTime::FromTimespec(const timespec& time) { return CDateTime(time, true); }

CDateTime CDateTime::FromSystemTime(const SYSTEMTIME& time) { return CDateTime(time, true); }

// Ticks count 100 ns from 1601-01-01. Example: ticks 116444736000000005 give seconds 0 and
// nanoseconds 500. The remainder stays below 10^7, so nanoseconds stay under 10^9 and the
// constructor never throws; ticks before 1970 give negative seconds.
CDateTime CDateTime::FromFileTime(uint64_t ticks) {
  const int64_t seconds = static_cast<int64_t>(ticks / kTicksPerSecond) - kEpochFileTimeSeconds;
  return CDateTime(seconds, static_cast<uint32_t>((ticks % kTicksPerSecond) * 100), true);
}

// The largest value is a plain second count, so the result holds the same seconds whether utc is
// true or false.
CDateTime CDateTime::MaxValue(bool utc, bool wholeDay) { return CDateTime(MaxUnixTime(wholeDay), utc); }

// 2147483647 is the largest signed 32-bit value; 2147472000 = 24855 × 86400, the midnight that
// starts the day containing it.
int64_t CDateTime::MaxUnixTime(bool wholeDay) { return wholeDay ? 2147472000 : 2147483647; }

CDateTime CDateTime::GetCurrentLocalTime() {
  try {
    const boost::shared_ptr<struct tm> fields = local_tm(time(nullptr));
    // Stores the local wall clock as calendar seconds, to the whole second and with the local
    // flag; these seconds differ from the UTC instant by the zone offset.
    return CDateTime(util::date_time_calendar_seconds(*fields), false);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get current Local time.", kClassName, e);
  }
}

CDateTime CDateTime::GetCurrentUtcTime() {
  try {
    const boost::shared_ptr<struct tm> fields = util::date_time_utc_tm(time(nullptr));
    // A round trip through gmtime_r and back, which returns time() unchanged when gmtime_r
    // succeeds; nanoseconds are 0.
    return CDateTime(util::date_time_calendar_seconds(*fields), true);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get current UTC time.", kClassName, e);
  }
}

// ---- accessors

bool CDateTime::IsValid() const {
  // Zero seconds counts as invalid: that is 1970-01-01 00:00:00 exactly and every value built by
  // the bool constructor. gmtime_r always gives a month from 0 and a day from 1, so apart from
  // zero the check accepts values from year 1900 onwards. A failing gmtime_r throws instead of
  // returning false.
  if (m_seconds == 0) return false;
  const boost::shared_ptr<struct tm> fields = util::date_time_utc_tm(m_seconds);
  return fields->tm_year >= 0 && fields->tm_mon >= 0 && fields->tm_mday > 0;
}

bool CDateTime::IsUtc() const { return m_utc; }

bool CDateTime::IsLocal() const { return !m_utc; }

// Invalid values read as 0. Comparisons and arithmetic all go through here, so invalid values
// differ only by their nanoseconds.
int64_t CDateTime::GetUnixTime() const { return IsValid() ? m_seconds : 0; }

uint32_t CDateTime::GetNanoseconds() const { return m_nanoseconds; }

timespec CDateTime::ToTimespec() const {
  // Zero-initialised, so an invalid value gives tv_sec and tv_nsec of 0, although GetNanoseconds
  // still returns the stored nanoseconds.
  timespec result = {};
  if (IsValid()) {
    result.tv_sec = m_seconds;
    result.tv_nsec = m_nanoseconds;
  }
  return result;
}

// ---- calendar getters

int64_t CDateTime::GetYear() const {
  try {
    // Adding int64_t(1900) widens before the sum, so a large tm_year cannot overflow int.
    return util::date_time_utc_tm(m_seconds)->tm_year + int64_t(1900);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get year.", kClassName, e);
  }
}

uint8_t CDateTime::GetMonth() const {
  try {
    // Month 1 to 12 from gmtime_r's 0-based tm_mon. Each getter calls gmtime_r afresh; GetDate and
    // GetTime read several fields of one value from a single call.
    return util::checked_cast<uint8_t>(util::date_time_utc_tm(m_seconds)->tm_mon + 1);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get month.", kClassName, e);
  }
}

uint8_t CDateTime::GetMonthIndex() const {
  try {
    // Returns the 0-based month: January is 0 and December is 11.
    const uint8_t month = GetMonth();
    if (month == 0) return 0;
    if (month > 12) throw exc::runtime_exc_t("Wrong month [%1].", std::to_string(month - 1));
    return month - 1;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get current month.", kClassName, e);
  }
}

uint8_t CDateTime::GetDay() const {
  try {
    return util::checked_cast<uint8_t>(util::date_time_utc_tm(m_seconds)->tm_mday);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get day.", kClassName, e);
  }
}

uint8_t CDateTime::GetHours() const {
  try {
    return util::checked_cast<uint8_t>(util::date_time_utc_tm(m_seconds)->tm_hour);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get hours.", kClassName, e);
  }
}

uint8_t CDateTime::GetMinutes() const {
  try {
    return util::checked_cast<uint8_t>(util::date_time_utc_tm(m_seconds)->tm_min);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get minutes.", kClassName, e);
  }
}

uint8_t CDateTime::GetSeconds() const {
  try {
    return util::checked_cast<uint8_t>(util::date_time_utc_tm(m_seconds)->tm_sec);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get seconds.", kClassName, e);
  }
}

void CDateTime::GetDate(uint64_t& year, uint8_t& month, uint8_t& day) const {
  try {
    const boost::shared_ptr<struct tm> fields = util::date_time_utc_tm(m_seconds);
    year = util::checked_cast<uint64_t>(fields->tm_year + int64_t(1900));
    month = util::checked_cast<uint8_t>(fields->tm_mon + 1);
    day = util::checked_cast<uint8_t>(fields->tm_mday);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get date.", kClassName, e);
  }
}

void CDateTime::GetTime(uint8_t& hours, uint8_t& minutes, uint8_t& seconds) const {
  try {
    const boost::shared_ptr<struct tm> fields = util::date_time_utc_tm(m_seconds);
    hours = util::checked_cast<uint8_t>(fields->tm_hour);
    minutes = util::checked_cast<uint8_t>(fields->tm_min);
    seconds = util::checked_cast<uint8_t>(fields->tm_sec);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get time.", kClassName, e);
  }
}

// ---- calendar setters

template <class Change>
void CDateTime::ChangeCalendar(Change change) {
  // The change runs on a copy of the fields, and m_seconds is written only after it returns, so a
  // setter that throws leaves the value unchanged. Nanoseconds and the utc flag are kept.
  const boost::shared_ptr<struct tm> fields = util::date_time_utc_tm(m_seconds);
  change(*fields);
  m_seconds = util::date_time_calendar_seconds(*fields);
}

namespace {

void store_year(struct tm& fields, uint64_t year) {
  if (year < 1970 || year > kMaxYear) {
    throw exc::runtime_exc_t("Incorrect value of Year: [%1]. Maximum possible value: [%2].", number(year),
                             number(kMaxYear));
  }
  fields.tm_year = std::max(util::checked_cast<int32_t>(year) - 1900, 70);
}

void store_month(struct tm& fields, uint8_t month) {
  if (month < 1 || month > 12) throw exc::runtime_exc_t("Incorrect value of Month: [%1].", number(month));
  fields.tm_mon = month - 1;
}

void store_day(struct tm& fields, uint8_t day) {
  // Day 1 to 31 whatever the month: the excess carries over when the fields are re-encoded, so day
  // 31 in April gives 1 May.
  if (day < 1 || day > 31) throw exc::runtime_exc_t("Incorrect value of Day: [%1].", number(day));
  fields.tm_mday = day;
}

void store_hours(struct tm& fields, uint8_t hours) {
  if (hours > 23) throw exc::runtime_exc_t("Incorrect value of Hours: [%1].", number(hours));
  fields.tm_hour = hours;
}

void store_minutes(struct tm& fields, uint8_t minutes) {
  if (minutes > 59) throw exc::runtime_exc_t("Incorrect value of Minutes: [%1].", number(minutes));
  fields.tm_min = minutes;
}

void store_seconds(struct tm& fields, uint8_t seconds) {
  // 60 is accepted; it re-encodes as second 0 of the next minute.
  if (seconds > 60) throw exc::runtime_exc_t("Incorrect value of Seconds: [%1].", number(seconds));
  fields.tm_sec = seconds;
}

}  // namespace

// Month and day are kept, so 29 February moved to a non-leap year becomes 1 March.
void CDateTime::SetYear(uint64_t year) {
  try {
    ChangeCalendar([year](struct tm& fields) { store_year(fields, year); });
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to set year: [%2].", kClassName, number(year), e);
  }
}

void CDateTime::SetMonth(uint8_t month) {
  try {
    ChangeCalendar([month](struct tm& fields) { store_month(fields, month); });
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to set month: [%2].", kClassName, number(month), e);
  }
}

void CDateTime::SetDay(uint8_t day) {
  try {
    ChangeCalendar([day](struct tm& fields) { store_day(fields, day); });
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to set day: [%2].", kClassName, number(day), e);
  }
}

void CDateTime::SetHours(uint8_t hours) {
  try {
    ChangeCalendar([hours](struct tm& fields) { store_hours(fields, hours); });
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to set hours: [%2].", kClassName, number(hours), e);
  }
}

void CDateTime::SetMinutes(uint8_t minutes) {
  try {
    ChangeCalendar([minutes](struct tm& fields) { store_minutes(fields, minutes); });
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to set minutes: [%2].", kClassName, number(minutes), e);
  }
}

void CDateTime::SetSeconds(uint8_t seconds) {
  try {
    ChangeCalendar([seconds](struct tm& fields) { store_seconds(fields, seconds); });
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to set seconds: [%2].", kClassName, number(seconds), e);
  }
}

// A failure in any of the three discards the copied fields and leaves the value unchanged. The
// fields are re-encoded once, so year 2024, month 2, day 30 gives 1 March 2024.
void CDateTime::SetDate(uint64_t year, uint8_t month, uint8_t day) {
  try {
    ChangeCalendar([=](struct tm& fields) {
      store_year(fields, year);
      store_month(fields, month);
      store_day(fields, day);
    });
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to set date.", kClassName, e);
  }
}

void CDateTime::SetTime(uint8_t hours, uint8_t minutes, uint8_t seconds) {
  try {
    ChangeCalendar([=](struct tm& fields) {
      store_hours(fields, hours);
      store_minutes(fields, minutes);
      store_seconds(fields, seconds);
    });
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to set time.", kClassName, e);
  }
}

// Does not go through ChangeCalendar: only the nanoseconds change, and a refused value leaves the
// old one.
void CDateTime::SetNanoseconds(uint32_t nanoseconds) {
  try {
    if (nanoseconds > kMaxNanoseconds) {
      throw exc::runtime_exc_t("Unable to set nanoseconds due to a limit violation. Nanoseconds: [{}]",
                               nanoseconds);
    }
    m_nanoseconds = nanoseconds;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to set nanoseconds: [%2].", kClassName, number(nanoseconds), e);
  }
}

// ---- local time and UTC

double CDateTime::GetUtcOffset(time_t time) {
  try {
    // The UTC and local fields of the same instant are both encoded with
    // date_time_calendar_seconds, so their difference is the zone offset at that instant, daylight
    // saving included. Example: a zone at +5:30 gives local − utc = 19800 s, which is 5.5 hours.
    const int64_t utc = util::date_time_calendar_seconds(*util::date_time_utc_tm(time));
    const int64_t local = util::date_time_calendar_seconds(*local_tm(time));
    return static_cast<double>(local - utc) / 3600.0;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get UTC offset.", kClassName, e);
  }
}

// Offset at the current instant, so it can differ between calls across a daylight-saving change.
double CDateTime::GetUtcOffset() { return GetUtcOffset(::time(nullptr)); }

// Truncates toward zero after scaling back; 5.5 hours gives 19800.
int64_t CDateTime::GetUtcOffsetSeconds() { return static_cast<int64_t>(GetUtcOffset() * 3600); }

int64_t CDateTime::GetUtcOffsetSeconds(time_t time) {
  return static_cast<int64_t>(GetUtcOffset(time) * 3600);
}

void CDateTime::GetUtcOffset(int32_t& hours, int32_t& seconds) {
  const double offset = GetUtcOffset();
  // hours is truncated toward zero and seconds carries the rest with the same sign: 5.5 gives 5
  // and 1800, and −3.5 gives −3 and −1800.
  hours = static_cast<int32_t>(offset);
  seconds = static_cast<int32_t>((offset - hours) * 3600);
}

CDateTime CDateTime::ToLocal() const {
  if (!m_utc) return *this;
  try {
    // An invalid value reads as 0 here and so converts as the local time of the epoch; nanoseconds
    // are kept.
    const boost::shared_ptr<struct tm> fields = local_tm(GetUnixTime());
    return CDateTime(util::date_time_calendar_seconds(*fields), m_nanoseconds, false);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to convert from UTC to Local time.", kClassName, e);
  }
}

CDateTime CDateTime::ToUtc(double offsetHours) const {
  if (m_utc) return *this;
  try {
    // Whole seconds only: the offset is scaled to seconds and truncated toward zero, so offset 2
    // moves local 12:00 to 10:00 UTC.
    return CDateTime(GetUnixTime() - static_cast<int64_t>(offsetHours * 3600), m_nanoseconds, true);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to convert from Local (offset: %2) to UTC time.", kClassName,
                                 util::float_to_string(offsetHours, 3), e);
  }
}

CDateTime CDateTime::ToUtc() const {
  if (m_utc) return *this;
  try {
    // The offset is looked up for the stored local seconds read as a time_t.
    return ToUtc(GetUtcOffset(GetUnixTime()));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to convert from Local to UTC time.", kClassName, e);
  }
}

// ---- exchange forms

uint64_t CDateTime::ToFileTime() const {
  // Reads m_seconds directly, so invalid values are converted too, and nanoseconds are truncated
  // to 100 ns ticks. A negative m_seconds wraps in the uint64_t cast, yet modular arithmetic still
  // gives the right sum whenever the true tick count is not negative.
  return static_cast<uint64_t>(m_seconds) * kTicksPerSecond + m_nanoseconds / 100 + kEpochTicks;
}

int64_t CDateTime::FileTimeToUnixTime(uint64_t ticks) {
  // Drops the sub-second remainder.
  return static_cast<int64_t>(ticks / kTicksPerSecond) - kEpochFileTimeSeconds;
}

SYSTEMTIME CDateTime::ToSystemTime() const {
  SYSTEMTIME result = {};
  // Invalid values give an all-zero struct; wDayOfWeek always stays 0, and milliseconds are
  // truncated from the nanoseconds.
  if (!IsValid()) return result;
  const boost::shared_ptr<struct tm> fields = util::date_time_utc_tm(m_seconds);
  result.wYear = util::checked_cast<uint16_t>(fields->tm_year + int64_t(1900));
  result.wMonth = util::checked_cast<uint16_t>(fields->tm_mon + 1);
  result.wDay = util::checked_cast<uint16_t>(fields->tm_mday);
  result.wHour = util::checked_cast<uint16_t>(fields->tm_hour);
  result.wMinute = util::checked_cast<uint16_t>(fields->tm_min);
  result.wSecond = util::checked_cast<uint16_t>(fields->tm_sec);
  result.wMilliseconds = util::checked_cast<uint16_t>(m_nanoseconds / 1000000);
  return result;
}

// ---- comparison and arithmetic

bool CDateTime::operator==(const CDateTime& other) const {
  // The utc flag is not compared, so a local value and a UTC value holding the same seconds are
  // equal.
  return GetUnixTime() == other.GetUnixTime() && m_nanoseconds == other.m_nanoseconds;
}

bool CDateTime::operator!=(const CDateTime& other) const { return !(*this == other); }

bool CDateTime::operator<(const CDateTime& other) const {
  const int64_t left = GetUnixTime();
  const int64_t right = other.GetUnixTime();
  return left < right || (left == right && m_nanoseconds < other.m_nanoseconds);
}

// The other three are built from operator<, so all of them order values the same way.
bool CDateTime::operator<=(const CDateTime& other) const { return !(other < *this); }

bool CDateTime::operator>(const CDateTime& other) const { return other < *this; }

bool CDateTime::operator>=(const CDateTime& other) const { return !(*this < other); }

CDateTime CDateTime::operator+(const CDateTime& other) const {
  int64_t seconds = GetUnixTime() + other.GetUnixTime();
  // Each part is at most 999999999 when built through the checked paths, so one carry suffices:
  // 700000000 + 600000000 gives one more second and 300000000. The result is always UTC.
  int64_t nanoseconds = static_cast<int64_t>(m_nanoseconds) + other.m_nanoseconds;
  if (nanoseconds > kMaxNanoseconds) {
    ++seconds;
    nanoseconds -= kNanosecondsPerSecond;
  }
  return make_checked(seconds, nanoseconds, true);
}

CDateTime CDateTime::operator-(const CDateTime& other) const {
  // Borrows one second when the nanoseconds go negative: 1.2 s − 0.5 s gives 0 s and 700000000 ns.
  // The result is always UTC.
  int64_t seconds = GetUnixTime() - other.GetUnixTime();
  int64_t nanoseconds = static_cast<int64_t>(m_nanoseconds) - other.m_nanoseconds;
  if (nanoseconds < 0) {
    --seconds;
    nanoseconds += kNanosecondsPerSecond;
  }
  return make_checked(seconds, nanoseconds, true);
}

CDateTime CDateTime::operator+(const TimeSpan& span) const {
  // Keeps the operand's nanoseconds and utc flag and shifts only the seconds by
  // span.GetTotalSeconds(); an invalid operand starts from 0.
  return make_checked(add_span(GetUnixTime(), span.GetTotalSeconds(), false), m_nanoseconds, m_utc);
}

CDateTime CDateTime::operator-(const TimeSpan& span) const {
  return make_checked(add_span(GetUnixTime(), span.GetTotalSeconds(), true), m_nanoseconds, m_utc);
}
