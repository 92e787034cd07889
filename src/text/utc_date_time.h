#pragma once

#include <cstdint>
#include <ctime>
#include <exception>
#include <string>

#include "text/system_time.h"

// A point in time as UNIX seconds and nanoseconds, always read in UTC; the time type of file
// metadata. Its messages call it "CDateTime", as the records it travels in do.
//
// The value 1970-01-01 00:00:00 and every time before 1900 are invalid (the empty value); the
// effective seconds of an invalid value are 0, and comparisons and conversions use them.
class CUtcDateTime {
 public:
  // "%Y-%m-%d %H:%M:%S", narrow and wide.
  static const std::string kDefaultPattern;
  static const std::wstring kDefaultWidePattern;

  CUtcDateTime();
  explicit CUtcDateTime(time_t seconds);
  // Refuses more than 999,999,999 nanoseconds.
  CUtcDateTime(time_t seconds, uint32_t nanoseconds);
  explicit CUtcDateTime(const timespec& time);
  // wDayOfWeek is not read; wMilliseconds above 999 is refused.
  explicit CUtcDateTime(const SYSTEMTIME& time);

  static CUtcDateTime FromUnixTime(time_t seconds);
  static CUtcDateTime FromSystemTime(const SYSTEMTIME& time);
  // FILETIME ticks: 100 ns since 1601-01-01 00:00:00 UTC.
  static CUtcDateTime FromFileTime(uint64_t ticks);
  static CUtcDateTime Now();
  // 2038-01-19 03:14:07 UTC.
  static CUtcDateTime MaxValue();

  static int64_t FileTimeToUnixTime(uint64_t ticks);
  // From the stored seconds, valid or not.
  uint64_t ToFileTime() const;
  timespec ToTimespec() const;
  // All fields 0 for an invalid value.
  SYSTEMTIME ToSystemTime() const;

  bool IsValid() const;
  int64_t GetUnixTime() const;
  uint32_t GetNanoseconds() const;
  uint32_t GetMilliseconds() const;
  void SetNanoseconds(uint32_t nanoseconds);
  void SetMilliseconds(uint32_t milliseconds);

  // The fields of the UTC breakdown as struct tm holds them: years from 1900, months from 0.
  int32_t GetYear() const;
  int32_t GetMonth() const;
  int32_t GetDay() const;
  int32_t GetHours() const;
  int32_t GetMinutes() const;
  int32_t GetSeconds() const;
  // Replace one field of the UTC breakdown, unchecked (month 12 is January of the next year). A time
  // the calendar arithmetic cannot hold throws and leaves the value unchanged.
  void SetYear(int32_t year);
  void SetMonth(int32_t month);
  void SetDay(int32_t day);
  void SetHours(int32_t hours);
  void SetMinutes(int32_t minutes);
  void SetSeconds(int32_t seconds);

  // Hours east of UTC now, summer time included once (two hours east in summer time gives 2.0).
  static double GetUtcOffset();
  CUtcDateTime ToLocal() const;
  CUtcDateTime ToUtc(double offset_hours) const;

  bool operator==(const CUtcDateTime& other) const;
  bool operator!=(const CUtcDateTime& other) const;
  bool operator<(const CUtcDateTime& other) const;

  // strftime of the UTC (or local) breakdown of the stored seconds; the default pattern is
  // "%Y-%m-%d %H:%M:%S". An empty result throws "Can't convert DateTime to string with format [..].".
  std::string ToString() const;
  std::string ToString(const std::string& pattern) const;
  std::string ToUtcString(const std::string& pattern) const;
  std::string ToLocalString(const std::string& pattern) const;

  // Parsed with std::get_time; text after the pattern's last item is ignored, fields the pattern does
  // not name are 0. Nanoseconds are 0.
  static CUtcDateTime FromString(const std::string& text, const std::string& pattern);
  // "%Y-%m-%dT%H:%M:%S" then an optional "Z" or zone "+hh:mm", "+hhmm" or "+hh" (or "-"), the result
  // read in UTC. An unreadable zone is only a warning on the log.
  static CUtcDateTime FromIso8601String(const std::string& text);
  // Kind 0: ISO 8601; kind 1: RFC 1123 ("%a, %d %b %Y %H:%M:%S GMT").
  static CUtcDateTime FromFormattedString(const std::string& text, int32_t kind);

  // Seconds (8 bytes), then with version 1 exactly the nanoseconds (4 bytes), in host byte order: no
  // version is stored, so writer and reader must agree on it. Any stream with write_exact and
  // read_exact of raw bytes.
  template <class Stream>
  void Serialize(Stream& stream, int32_t version) const {
    try {
      stream.write_exact(&m_seconds, sizeof m_seconds);
      if (version == 1) stream.write_exact(&m_nanoseconds, sizeof m_nanoseconds);
    } catch (const std::exception& e) {
      RethrowSerializeFailure(e);
    }
  }
  // The nanoseconds read are not checked; the seconds keep what was read when a later read fails.
  template <class Stream>
  void DeSerialize(Stream& stream, int32_t version) {
    try {
      stream.read_exact(&m_seconds, sizeof m_seconds);
      if (version == 1) {
        stream.read_exact(&m_nanoseconds, sizeof m_nanoseconds);
      } else {
        m_nanoseconds = 0;
      }
    } catch (const std::exception& e) {
      RethrowDeSerializeFailure(e);
    }
  }
  template <class Stream>
  static CUtcDateTime DeSerialize(Stream& stream) {
    CUtcDateTime value;
    value.DeSerialize(stream, 0);
    return value;
  }

 private:
  [[noreturn]] static void RethrowSerializeFailure(const std::exception& e);
  [[noreturn]] static void RethrowDeSerializeFailure(const std::exception& e);

  int64_t m_seconds;
  uint32_t m_nanoseconds;
};

bool operator>(const CUtcDateTime& left, const CUtcDateTime& right);
