#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "text/system_time.h"

class TimeSpan;

namespace util {

// The UTC breakdown every CDateTime field comes from, in a new zero-initialised broken-down time.
// Throws posix::errno_exc_t "Failed to convert UNIX time to struct tm" for seconds the C library
// cannot represent.
boost::shared_ptr<struct tm> date_time_utc_tm(time_t seconds);

// Days-from-civil arithmetic in signed 64 bits on the fields as given: nothing is validated or
// normalised (31 February is 3 March), tm_wday, tm_yday and tm_isdst are ignored. Exact for every
// field value a struct tm can hold; never fails.
int64_t date_time_calendar_seconds(const struct tm& time);

}  // namespace util

// A point in time: whole seconds since 1970-01-01T00:00:00, nanoseconds within the second and a flag
// that says whether the reading is UTC or local wall-clock time. The seconds always hold a wall-clock
// reading encoded as if it were UTC, so the calendar fields of every value come from the UTC breakdown
// of its seconds whatever the flag says: a local value stores the local reading.
//
// Seconds 0 are the empty value and never valid; a value is valid when its seconds are not 0 and fall
// in the year 1900 or later. The effective seconds are the seconds of a valid value and 0 otherwise;
// comparison, arithmetic and the local/UTC conversions work on them, the calendar fields on the stored
// seconds. Failures add a trace entry "CDateTime: Failed to ..." to the exception of the step that
// failed.
class CDateTime {
 public:
  // The empty value, nanoseconds 0.
  explicit CDateTime(bool utc = true);
  CDateTime(time_t seconds, bool utc);
  // Refuses nanoseconds above 999,999,999.
  CDateTime(time_t seconds, uint32_t nanoseconds, bool utc);
  CDateTime(const timespec& time, bool utc);
  // wDayOfWeek is ignored; wMilliseconds must be below 1000.
  CDateTime(const SYSTEMTIME& time, bool utc);

  static CDateTime FromUnixTime(time_t seconds, bool utc);
  static CDateTime FromTimespec(const timespec& time);      // flagged UTC
  static CDateTime FromSystemTime(const SYSTEMTIME& time);  // flagged UTC
  // 100-nanosecond ticks since 1601-01-01, flagged UTC.
  static CDateTime FromFileTime(uint64_t ticks);
  // 2038-01-19T03:14:07, or 2038-01-19T00:00:00 with the whole-day switch.
  static CDateTime MaxValue(bool utc, bool wholeDay);
  static int64_t MaxUnixTime(bool wholeDay);

  // Whole seconds, nanoseconds 0.
  static CDateTime GetCurrentLocalTime();
  static CDateTime GetCurrentUtcTime();

  bool IsValid() const;
  bool IsUtc() const;
  bool IsLocal() const;
  // The effective seconds.
  int64_t GetUnixTime() const;
  uint32_t GetNanoseconds() const;
  // Zeros for an invalid value.
  timespec ToTimespec() const;

  int64_t GetYear() const;
  uint8_t GetMonth() const;       // 1..12
  uint8_t GetMonthIndex() const;  // 0..11
  uint8_t GetDay() const;
  uint8_t GetHours() const;
  uint8_t GetMinutes() const;
  uint8_t GetSeconds() const;
  void GetDate(uint64_t& year, uint8_t& month, uint8_t& day) const;
  void GetTime(uint8_t& hours, uint8_t& minutes, uint8_t& seconds) const;

  // Each checks its argument, then moves the calendar reading: SetDay(31) in April gives 1 May, and
  // second 60 is second 0 of the next minute. A refused value leaves the value unchanged.
  void SetYear(uint64_t year);       // 1970..2147483647
  void SetMonth(uint8_t month);      // 1..12
  void SetDay(uint8_t day);          // 1..31 whatever the month
  void SetHours(uint8_t hours);      // 0..23
  void SetMinutes(uint8_t minutes);  // 0..59
  void SetSeconds(uint8_t seconds);  // 0..60
  void SetDate(uint64_t year, uint8_t month, uint8_t day);
  void SetTime(uint8_t hours, uint8_t minutes, uint8_t seconds);
  void SetNanoseconds(uint32_t nanoseconds);

  // Local minus UTC in hours at an instant (now without argument). Summer time is part of the local
  // reading already; no hour is added for it.
  static double GetUtcOffset(time_t time);
  static double GetUtcOffset();
  static int64_t GetUtcOffsetSeconds();
  static int64_t GetUtcOffsetSeconds(time_t time);
  // For now: whole hours, then the rest in seconds (5.5 hours gives 5 and 1800).
  static void GetUtcOffset(int32_t& hours, int32_t& seconds);

  // A value already in the wanted form comes back unchanged.
  CDateTime ToLocal() const;
  CDateTime ToUtc() const;
  CDateTime ToUtc(double offsetHours) const;

  // Of the stored seconds, without a validity test.
  uint64_t ToFileTime() const;
  static int64_t FileTimeToUnixTime(uint64_t ticks);
  // All zero for an invalid value; wDayOfWeek is always 0.
  SYSTEMTIME ToSystemTime() const;

  // Order of (effective seconds, nanoseconds); the flag takes no part.
  bool operator==(const CDateTime& other) const;
  bool operator!=(const CDateTime& other) const;
  bool operator<(const CDateTime& other) const;
  bool operator<=(const CDateTime& other) const;
  bool operator>(const CDateTime& other) const;
  bool operator>=(const CDateTime& other) const;

  // Effective seconds and nanoseconds added or subtracted with carry; the result is flagged UTC.
  CDateTime operator+(const CDateTime& other) const;
  CDateTime operator-(const CDateTime& other) const;
  // The span's seconds added to the effective seconds; nanoseconds and flag stay.
  CDateTime operator+(const TimeSpan& span) const;
  CDateTime operator-(const TimeSpan& span) const;

  // strftime of the UTC breakdown of the stored seconds (so a local value prints its local reading),
  // in the C library's LC_TIME locale; a result of 0 or more than 255 characters fails.
  std::string ToString(const std::string& pattern) const;
  std::string ToString() const;  // "%Y-%m-%d %H:%M:%S"
  std::wstring ToString(const std::wstring& pattern) const;
  std::string ToUtcString(const std::string& pattern) const;
  std::string ToLocalString(const std::string& pattern) const;
  // "G 2020-05-01T10:20:30.1234567" of the UTC reading; "N 0001-01-01T00:00:00.0000000" when invalid.
  std::string ToRoundTripString() const;

  // Boost.Date_Time input-facet patterns ("%Y-%m-%d %H:%M:%S", "%b %d %Y", ...) in the global locale's
  // language; text after the pattern's last item is ignored. Nanoseconds 0, the caller's flag.
  static CDateTime FromString(const std::string& text, const std::string& pattern, bool utc);
  static CDateTime FromString(const std::wstring& text, const std::wstring& pattern, bool utc);
  // "2020-01-01T10:00:00" with "Z", "+hh:mm", "+hhmm" or "+hh" (or '-'), shifted to the UTC reading. A
  // zone that cannot be read is only warned about on the "" log section.
  static CDateTime FromIso8601String(const std::string& text, bool utc);
  // Kind 0 ISO 8601, kind 1 RFC 1123 ("Fri, 01 May 2020 10:00:00 GMT").
  static CDateTime FromFormattedString(const std::string& text, int kind, bool utc);

  // int32 flag, int64 seconds and, for version 1 only, uint32 nanoseconds. Kept in host byte order, as
  // stored records expect: x86-64 and SPARC builds cannot exchange them. Any stream with write_exact
  // and read_exact of raw bytes (io::binary_stream_tt and the memory streams).
  template <class Stream>
  void Serialize(Stream& stream, int32_t version) const {
    try {
      const int32_t flag = m_utc ? 1 : 0;
      stream.write_exact(&flag, sizeof flag);
      stream.write_exact(&m_seconds, sizeof m_seconds);
      if (version == 1) stream.write_exact(&m_nanoseconds, sizeof m_nanoseconds);
    } catch (const std::exception& e) {
      RethrowSerializeFailure(e);
    }
  }
  // Fields read before a failure keep their new contents; nanoseconds are stored unchecked.
  template <class Stream>
  void DeSerialize(Stream& stream, int32_t version) {
    try {
      int32_t flag = 0;
      stream.read_exact(&flag, sizeof flag);
      m_utc = flag != 0;
      int64_t seconds = 0;
      stream.read_exact(&seconds, sizeof seconds);
      m_seconds = seconds;
      if (version == 1) {
        uint32_t nanoseconds = 0;
        stream.read_exact(&nanoseconds, sizeof nanoseconds);
        m_nanoseconds = nanoseconds;
      } else {
        m_nanoseconds = 0;
      }
    } catch (const std::exception& e) {
      RethrowDeSerializeFailure(e);
    }
  }
  // Version 0, flagged UTC unless the stream says otherwise.
  template <class Stream>
  static CDateTime DeSerialize(Stream& stream) {
    CDateTime value(true);
    value.DeSerialize(stream, 0);
    return value;
  }

  // Month calendar of the date's UTC reading; weeks run Monday to Sunday, weekdays count from Sunday
  // = 0. Defined in date_time_month.cpp.
  uint64_t GetDayOfWeek() const;
  uint64_t GetWeekOfMonth() const;
  uint64_t GetWeeksInMonth() const;
  uint64_t GetLastDayOfMonth() const;
  std::vector<uint64_t> GetDaysOfMonthByDayOfWeek(uint32_t dayOfWeek) const;

 private:
  [[noreturn]] static void RethrowSerializeFailure(const std::exception& e);
  [[noreturn]] static void RethrowDeSerializeFailure(const std::exception& e);

  // Breaks the stored seconds down, lets `change` edit the fields and stores the converted seconds.
  template <class Change>
  void ChangeCalendar(Change change);

  int64_t m_seconds;
  uint32_t m_nanoseconds;
  bool m_utc;
};
