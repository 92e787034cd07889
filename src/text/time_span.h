#pragma once

#include <cstdint>
#include <string>

class CDateTime;

// A duration in whole seconds. Negative spans are allowed and nothing limits the range; every derived
// quantity is a signed division that truncates toward zero.
class TimeSpan {
 public:
  explicit TimeSpan(int64_t seconds = 0);
  // The date-time's seconds since the epoch; 0 for an invalid date-time.
  explicit TimeSpan(const CDateTime& time);

  static TimeSpan FromDateTime(const CDateTime& time);
  // No overflow check.
  static TimeSpan FromSeconds(int64_t seconds);
  static TimeSpan FromMinutes(int64_t minutes);
  static TimeSpan FromHours(int64_t hours);
  static TimeSpan FromDays(int64_t days);

  int64_t GetTotalSeconds() const;
  int64_t GetTotalMinutes() const;
  int64_t GetTotalHours() const;
  int64_t GetTotalDays() const;

  // Each part keeps the sign of the span: -90 s gives 0, 0, -1, -30.
  void Split(int64_t& days, int64_t& hours, int64_t& minutes, int64_t& seconds) const;
  // As Split with the days folded into the hours.
  void SplitHours(int64_t& hours, int64_t& minutes, int64_t& seconds) const;

  bool operator<(const TimeSpan& other) const;
  bool operator>(const TimeSpan& other) const;
  bool operator<=(const TimeSpan& other) const;
  bool operator>=(const TimeSpan& other) const;

  // Unit boundaries crossed, not time elapsed: a / unit - b / unit, each quotient truncated. A local
  // date-time is first shifted to UTC (its offset for now subtracted), so a local value and the UTC
  // value of the same instant are 0 units apart. A unit of 0 throws exc::runtime_exc_t.
  static int64_t UnitsBetween(const CDateTime& a, const CDateTime& b, int64_t unit);
  static int64_t UnitsBetween(int64_t a, int64_t b, int64_t unit);

  // Hours, minutes and seconds, each at least two digits ("25:00:00" for 90000 s); a negative span
  // is "-" and the text of its magnitude ("-00:01:30" for -90 s).
  std::string ToClockString(const std::string& separator) const;
  // The count read as a point in time after 1970-01-01 00:00:00 UTC and written by strftime, so
  // "%H:%M:%S" drops whole days. An empty result (empty format, 256 characters or more) throws
  // exc::runtime_exc_t "Failed convert TimeSpan to string using format [<format>].".
  std::string ToString(const std::string& format) const;

 private:
  int64_t m_seconds;
};
