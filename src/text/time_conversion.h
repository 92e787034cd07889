#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// Moves between time_t seconds and the C library's broken-down time, in UTC and in the C library's
// local time zone. Every function is re-entrant (the _r forms of the C library on private storage).
namespace util {

// Days-from-civil arithmetic on the fields as given: they are neither validated nor normalised, so
// tm_mon 12 is January of the next year and tm_mday 0 the last day of the previous month. Empty only
// for a date whose day count does not fit signed 64-bit seconds; every tm_year of 32 bits fits, and
// -1 (1969-12-31T23:59:59) is a value like any other.
std::optional<int64_t> tm_to_unix_time(const struct tm& time);
// Throws exc::runtime_exc_t "Failed to convert calendar time to Unix time." when out of range.
int64_t tm_to_unix_time_checked(const struct tm& time);

// Zero the caller's time, then fill it; false when the C library cannot break the seconds down.
bool get_utc_tm(time_t seconds, struct tm& out);
bool get_local_tm(time_t seconds, struct tm& out);
// A new zero-initialised broken-down time; empty when the seconds cannot be broken down.
boost::shared_ptr<struct tm> get_utc_tm(time_t seconds);
boost::shared_ptr<struct tm> get_local_tm(time_t seconds);

// Throwing forms: exc::runtime_exc_t "Failed to convert DateTime to calendar time. Time: <seconds>"
// (UTC) or "Failed to convert DateTime to local time. Time: <seconds>".
struct tm& to_utc_tm(time_t seconds, struct tm& out);
struct tm& to_local_tm(time_t seconds, struct tm& out);
boost::shared_ptr<struct tm> to_utc_tm(time_t seconds);
boost::shared_ptr<struct tm> to_local_tm(time_t seconds);

// Minutes to add to local time to get UTC, for now: -(local minus UTC), so a zone two hours east of
// UTC gives -120 and one five and a half hours east -330. Summer time is already part of the
// offset the C library reports; no hour is added for it.
int64_t get_utc_bias_minutes();

// strftime of the fields with the caller's pattern, into at most 255 characters; empty when the text
// does not fit or the pattern gives no text.
std::optional<std::string> strftime_text(const struct tm& time, const std::string& pattern);

// ctime_r's 25 characters, the final line feed included; empty when ctime_r fails.
std::string ctime_text(time_t seconds);

// The current UTC time as "YYYY-MM-DDThh:mm:ss" (the year blank-padded to four places).
std::wstring get_current_utc_iso_time();

// The current local time as "dd.mm.yyyy hh:mm:ss"; "TIME ---" when it cannot be computed.
std::string get_local_time_stamp();

namespace detail {
// "dd.mm.yyyy hh:mm:ss" of the fields, each zero-filled: the shape of the log's time stamps too.
std::string format_time_stamp(const struct tm& time);
}  // namespace detail

}  // namespace util
