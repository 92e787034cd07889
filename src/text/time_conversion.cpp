/*
 * Converts calendar records to Unix seconds and back, and formats times as text. tm_to_unix_time
 * does the calendar arithmetic itself in 64-bit integers after a range check against two fixed
 * bounds. The reverse direction relies on gmtime_r and localtime_r. Most conversions come in a
 * reporting form (bool, optional or null pointer) and a throwing form that raises
 * exc::runtime_exc_t, and the shared-pointer forms wrap the reference forms.
 */
#include "text/time_conversion.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <iomanip>
#include <sstream>

#include "exc/runtime_exc.h"
#include "text/multibyte_text.h"

namespace util {

namespace {

struct civil_date_t {
  int64_t year;
  uint32_t month;
  uint32_t day;
};

// The first and the last date whose day count from 1970-01-01 lies between -2^63 and
// 2^63 - 1 - 719468, so that the day arithmetic below cannot overflow.
const civil_date_t& lower_bound() {
  static const civil_date_t bound = {-25252734927764585LL, 6, 7};
  return bound;
}

const civil_date_t& upper_bound() {
  static const civil_date_t bound = {25252734927766554LL, 9, 25};
  return bound;
}

// Rounds toward negative infinity, not toward zero: -1 / 400 gives -1, not 0, so years before 0
// fall in the previous 400-year era.
int64_t floor_div(int64_t value, int64_t divisor) {
  int64_t quotient = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --quotient;
  return quotient;
}

}  // namespace

std::optional<int64_t> tm_to_unix_time(const struct tm& time) {
  const int64_t year = static_cast<int64_t>(time.tm_year) + 1900;
  // Month and day compare as unsigned numbers: a negative field counts as very large.
  const uint32_t month = static_cast<uint32_t>(time.tm_mon + 1);
  const uint32_t day = static_cast<uint32_t>(time.tm_mday);

  const civil_date_t& low = lower_bound();
  if (year < low.year) return std::nullopt;
  if (year == low.year && (month < low.month || (month == low.month && day < low.day))) return std::nullopt;
  const civil_date_t& high = upper_bound();
  if (year > high.year) return std::nullopt;
  if (year == high.year && (month > high.month || (month == high.month && day > high.day)))
    return std::nullopt;

  // Counts days in years that start on 1 March, so a leap day ends its year; 719468 then shifts
  // day 0 of that count to 1970-01-01. Example, 1970-03-01: y 1970, era 4, yoe 370, mp 0, doy 0,
  // doe 135139, days 584388 + 135139 - 719468 = 59.
  const int64_t m = static_cast<int64_t>(time.tm_mon) + 1;
  const int64_t d = time.tm_mday;
  const int64_t y = m <= 2 ? year - 1 : year;
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = m > 2 ? m - 3 : m + 9;
  const int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  // Hour, minute and second are added as given, without normalization: tm_hour 25 adds 90000
  // seconds.
  return days * 86400 + static_cast<int64_t>(time.tm_hour) * 3600 + static_cast<int64_t>(time.tm_min) * 60 +
         time.tm_sec;
}

int64_t tm_to_unix_time_checked(const struct tm& time) {
  const std::optional<int64_t> seconds = tm_to_unix_time(time);
  if (!seconds) throw exc::runtime_exc_t("Failed to convert calendar time to Unix time.");
  return *seconds;
}

bool get_utc_tm(time_t seconds, struct tm& out) {
  // out is zeroed first, so fields the conversion does not write read as zero.
  out = tm();
  const time_t copy = seconds;
  return ::gmtime_r(&copy, &out) != nullptr;
}

bool get_local_tm(time_t seconds, struct tm& out) {
  out = tm();
  const time_t copy = seconds;
  return ::localtime_r(&copy, &out) != nullptr;
}

boost::shared_ptr<struct tm> get_utc_tm(time_t seconds) {
  boost::shared_ptr<struct tm> result = boost::make_shared<struct tm>();
  if (!get_utc_tm(seconds, *result)) result.reset();
  return result;
}

boost::shared_ptr<struct tm> get_local_tm(time_t seconds) {
  boost::shared_ptr<struct tm> result = boost::make_shared<struct tm>();
  if (!get_local_tm(seconds, *result)) result.reset();
  return result;
}

struct tm& to_utc_tm(time_t seconds, struct tm& out) {
  if (!get_utc_tm(seconds, out)) {
    throw exc::runtime_exc_t("Failed to convert DateTime to calendar time. Time: {}",
                             static_cast<int64_t>(seconds));
  }
  return out;
}

struct tm& to_local_tm(time_t seconds, struct tm& out) {
  if (!get_local_tm(seconds, out)) {
    throw exc::runtime_exc_t("Failed to convert DateTime to local time. Time: {}",
                             static_cast<int64_t>(seconds));
  }
  return out;
}

boost::shared_ptr<struct tm> to_utc_tm(time_t seconds) {
  boost::shared_ptr<struct tm> result = boost::make_shared<struct tm>();
  to_utc_tm(seconds, *result);
  return result;
}

boost::shared_ptr<struct tm> to_local_tm(time_t seconds) {
  boost::shared_ptr<struct tm> result = boost::make_shared<struct tm>();
  to_local_tm(seconds, *result);
  return result;
}

// The bias has the opposite sign of tm_gmtoff: an offset of 3600 seconds gives -60, and -5400
// gives 90.
int64_t get_utc_bias_minutes() {
  struct tm local;
  to_local_tm(::time(nullptr), local);
  // tm_gmtoff is local minus UTC in seconds, summer time included; C++ division truncates toward zero.
  return -(static_cast<int64_t>(local.tm_gmtoff) / 60);
}

std::optional<std::string> strftime_text(const struct tm& time, const std::string& pattern) {
  char buffer[256];
  // The pattern is the caller's by design (CDateTime::ToString and its kin take any strftime pattern),
  // so it cannot be a literal; strftime only reads the fields, and the buffer's size bounds the text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const size_t written = std::strftime(buffer, sizeof buffer, pattern.c_str(), &time);
#pragma GCC diagnostic pop
  // strftime returns 0 both when the text needs more than 255 characters and when the pattern
  // yields nothing, such as an empty pattern; both cases give nullopt.
  if (written == 0) return std::nullopt;
  return std::string(buffer, written);
}

std::string ctime_text(time_t seconds) {
  // ctime_r needs at least 26 bytes; a failure gives an empty text.
  char buffer[64] = {};
  const time_t copy = seconds;
  if (::ctime_r(&copy, buffer) == nullptr) return std::string();
  return std::string(buffer);
}

std::wstring get_current_utc_iso_time() {
  const boost::shared_ptr<struct tm> now = to_utc_tm(::time(nullptr));
  // Room for any int in every field, not only for years of four digits.
  char buffer[80] = {};
  // %4d pads a short year with spaces, not zeros, so year 999 prints as " 999".
  std::snprintf(buffer, sizeof(buffer), "%4d-%02d-%02dT%02d:%02d:%02d", now->tm_year + 1900, now->tm_mon + 1,
                now->tm_mday, now->tm_hour, now->tm_min, now->tm_sec);
  return multibyte_to_unicode(buffer);
}

std::string get_local_time_stamp() {
  const boost::shared_ptr<struct tm> now = get_local_tm(::time(nullptr));
  // Unlike the ISO form, a failed conversion gives this marker text instead of throwing.
  if (!now) return "TIME ---";
  return detail::format_time_stamp(*now);
}

namespace detail {

std::string format_time_stamp(const struct tm& time) {
  std::ostringstream out;
  // setfill stays in effect, but setw applies to one insertion only, so each field repeats it.
  // Example: the fields of the Unix epoch give "01.01.1970 00:00:00".
  out << std::setfill('0') << std::setw(2) << time.tm_mday << '.' << std::setw(2) << time.tm_mon + 1 << '.'
      << std::setw(4) << time.tm_year + 1900 << ' ' << std::setw(2) << time.tm_hour << ':' << std::setw(2)
      << time.tm_min << ':' << std::setw(2) << time.tm_sec;
  return out.str();
}

}  // namespace detail

}  // namespace util
