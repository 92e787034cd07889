/*
 * Implements CUtcDateTime, a UTC instant held as signed seconds plus nanoseconds kept at most
 * 999,999,999. Constructors and From* factories fill both fields from UNIX seconds, timespec,
 * SYSTEMTIME, FILETIME ticks, or text parsed by std::get_time. Getters, setters and the ToString
 * forms each take a fresh UTC breakdown from the time_conversion helpers. Validity is computed,
 * not stored: GetUnixTime, the comparisons and the local shifts read 0 seconds for an invalid
 * value, while the field getters and ToString read the stored seconds.
 */
#include "text/utc_date_time.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "text/checked_cast.h"
#include "text/format_message.h"
#include "text/time_conversion.h"

namespace {

constexpr uint32_t kMaxNanoseconds = 999999999;
constexpr uint32_t kNanosecondsPerMillisecond = 1000000;
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kNanosecondsPerTick = 100;
// Seconds from the FILETIME epoch 1601-01-01 to the UNIX epoch 1970-01-01; kUnixEpochTicks below
// is the same span in 100 ns ticks, that is, times 10,000,000.
constexpr int64_t kEpochSecondsSince1601 = 11644473600LL;
constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;

const char kRfc1123Pattern[] = "%a, %d %b %Y %H:%M:%S GMT";
const char kIso8601Pattern[] = "%Y-%m-%dT%H:%M:%S";

// Shared by the constructors that take nanoseconds; the seconds appear only in the message.
void check_nanoseconds(int64_t seconds, uint64_t nanoseconds) {
  if (nanoseconds > kMaxNanoseconds) {
    throw exc::runtime_exc_t(
        "Unable to create CDateTime object: nanoseconds limit exceeded. UtcTime: [{}], nanoseconds: [{}]",
        seconds, nanoseconds);
  }
}

// to_utc_tm throws when the seconds cannot be broken down, so callers never receive a partly
// filled or zeroed result.
struct tm utc_tm(int64_t seconds) {
  struct tm time {};
  util::to_utc_tm(static_cast<time_t>(seconds), time);
  return time;
}

// Computes in double and truncates toward zero: 1000 s at +5.5 hours gives 1000 + 19800 = 20800.
// The result is exact while the sum stays within 2^53 in magnitude.
int64_t shifted_seconds(int64_t seconds, double offset_hours) {
  return static_cast<int64_t>(std::trunc(static_cast<double>(seconds) + offset_hours * 3600.0));
}

// strftime_text is empty when the text would exceed 255 characters or the pattern yields nothing;
// both cases throw here.
std::string format_time(const struct tm& time, const std::string& pattern) {
  const std::optional<std::string> text = util::strftime_text(time, pattern);
  if (!text) {
    throw exc::runtime_exc_t("Can't convert DateTime to string with format [%1].", pattern);
  }
  return *text;
}

}  // namespace

const std::string CUtcDateTime::kDefaultPattern = "%Y-%m-%d %H:%M:%S";
const std::wstring CUtcDateTime::kDefaultWidePattern = L"%Y-%m-%d %H:%M:%S";

CUtcDateTime::CUtcDateTime() : m_seconds(0), m_nanoseconds(0) {}

CUtcDateTime::CUtcDateTime(time_t seconds) : m_seconds(seconds), m_nanoseconds(0) {}

CUtcDateTime::CUtcDateTime(time_t seconds, uint32_t nanoseconds)
    : m_seconds(seconds), m_nanoseconds(nanoseconds) {
  check_nanoseconds(m_seconds, m_nanoseconds);
}

CUtcDateTime::CUtcDateTime(const timespec& time)
    : m_seconds(time.tv_sec), m_nanoseconds(util::checked_cast<uint32_t>(time.tv_nsec)) {
  check_nanoseconds(m_seconds, m_nanoseconds);
}

// Fields move to struct tm's bases: wYear 2024 becomes tm_year 124 and wMonth 1 becomes tm_mon 0.
// The calendar arithmetic then reads them as UTC without normalising them, so wDay 0 is the last
// day of the previous month.
CUtcDateTime::CUtcDateTime(const SYSTEMTIME& time) : m_seconds(0), m_nanoseconds(0) {
  struct tm broken {};
  broken.tm_year = time.wYear - 1900;
  broken.tm_mon = time.wMonth - 1;
  broken.tm_mday = time.wDay;
  broken.tm_hour = time.wHour;
  broken.tm_min = time.wMinute;
  broken.tm_sec = time.wSecond;
  broken.tm_isdst = -1;
  m_seconds = util::tm_to_unix_time_checked(broken);
  // Checked after the seconds are computed so the message can name them; a date error from
  // tm_to_unix_time_checked is thrown before this point.
  if (time.wMilliseconds > 999) {
    throw exc::runtime_exc_t(
        "Unable to create CDateTime object: milliseconds limit exceeded. UtcTime: [{}], milliseconds: [{}]",
        m_seconds, time.wMilliseconds);
  }
  m_nanoseconds = static_cast<uint32_t>(time.wMilliseconds) * kNanosecondsPerMillisecond;
}

CUtcDateTime CUtcDateTime::FromUnixTime(time_t seconds) { return CUtcDateTime(seconds); }

CUtcDateTime CUtcDateTime::FromSystemTime(const SYSTEMTIME& time) { return CUtcDateTime(time); }

// Ticks 116444736015000000 give seconds 1, and the remainder 5,000,000 ticks times 100 gives
// 500,000,000 ns. The remainder is at most 9,999,999, so nanoseconds stay at most 999,999,900 and
// need no check.
CUtcDateTime CUtcDateTime::FromFileTime(uint64_t ticks) {
  CUtcDateTime value(static_cast<time_t>(FileTimeToUnixTime(ticks)));
  value.m_nanoseconds = static_cast<uint32_t>((ticks % kTicksPerSecond) * kNanosecondsPerTick);
  return value;
}

CUtcDateTime CUtcDateTime::Now() { return CUtcDateTime(::time(nullptr)); }

// 2^31 - 1, the largest signed 32-bit time_t.
CUtcDateTime CUtcDateTime::MaxValue() { return CUtcDateTime(static_cast<time_t>(2147483647)); }

// Whole seconds only, truncated; ticks before 1970 give negative seconds.
int64_t CUtcDateTime::FileTimeToUnixTime(uint64_t ticks) {
  return static_cast<int64_t>(ticks / kTicksPerSecond) - kEpochSecondsSince1601;
}

// Nanoseconds below 100 are dropped by the division into ticks.
uint64_t CUtcDateTime::ToFileTime() const {
  return static_cast<uint64_t>(m_seconds) * kTicksPerSecond + m_nanoseconds / kNanosecondsPerTick +
         kUnixEpochTicks;
}

timespec CUtcDateTime::ToTimespec() const {
  timespec time{};
  if (IsValid()) {
    time.tv_sec = static_cast<time_t>(m_seconds);
    time.tv_nsec = static_cast<long>(m_nanoseconds);
  }
  return time;
}

SYSTEMTIME CUtcDateTime::ToSystemTime() const {
  SYSTEMTIME time{};
  if (!IsValid()) return time;
  const struct tm broken = utc_tm(m_seconds);
  time.wYear = util::checked_cast<uint16_t>(broken.tm_year + 1900);
  time.wMonth = util::checked_cast<uint16_t>(broken.tm_mon + 1);
  time.wDayOfWeek = 0;
  time.wDay = util::checked_cast<uint16_t>(broken.tm_mday);
  time.wHour = util::checked_cast<uint16_t>(broken.tm_hour);
  time.wMinute = util::checked_cast<uint16_t>(broken.tm_min);
  time.wSecond = util::checked_cast<uint16_t>(broken.tm_sec);
  time.wMilliseconds = util::checked_cast<uint16_t>(m_nanoseconds / kNanosecondsPerMillisecond);
  return time;
}

// Seconds of exactly 0 are the empty value. Any other value must break down in UTC and give a year
// of 1900 or later, since tm_year counts from 1900.
bool CUtcDateTime::IsValid() const {
  if (m_seconds == 0) return false;
  struct tm broken {};
  if (!util::get_utc_tm(static_cast<time_t>(m_seconds), broken)) return false;
  return broken.tm_year >= 0 && broken.tm_mon >= 0 && broken.tm_mday > 0;
}

// Every invalid value reads as 0 here, whatever its stored seconds; equality and ordering build on
// this.
int64_t CUtcDateTime::GetUnixTime() const { return IsValid() ? m_seconds : 0; }

uint32_t CUtcDateTime::GetNanoseconds() const { return m_nanoseconds; }

uint32_t CUtcDateTime::GetMilliseconds() const { return m_nanoseconds / kNanosecondsPerMillisecond; }

void CUtcDateTime::SetNanoseconds(uint32_t nanoseconds) {
  if (nanoseconds > kMaxNanoseconds) {
    throw exc::runtime_exc_t("Unable to set nanoseconds due to a limit violation. Nanoseconds: [{}]",
                             nanoseconds);
  }
  m_nanoseconds = nanoseconds;
}

void CUtcDateTime::SetMilliseconds(uint32_t milliseconds) {
  // In 64 bits: 4295 ms and more would wrap a 32-bit product below the limit.
  const uint64_t nanoseconds = static_cast<uint64_t>(milliseconds) * kNanosecondsPerMillisecond;
  if (nanoseconds > kMaxNanoseconds) {
    throw exc::runtime_exc_t("Unable to set milliseconds due to a limit violation. Nanoseconds: [{}]",
                             nanoseconds);
  }
  m_nanoseconds = static_cast<uint32_t>(nanoseconds);
}

// Reads the stored seconds even when the value is invalid, so a pre-1900 value still gives its own
// fields; each getter performs a separate breakdown.
int32_t CUtcDateTime::GetYear() const { return utc_tm(m_seconds).tm_year; }

int32_t CUtcDateTime::GetMonth() const { return utc_tm(m_seconds).tm_mon; }

int32_t CUtcDateTime::GetDay() const { return utc_tm(m_seconds).tm_mday; }

int32_t CUtcDateTime::GetHours() const { return utc_tm(m_seconds).tm_hour; }

int32_t CUtcDateTime::GetMinutes() const { return utc_tm(m_seconds).tm_min; }

int32_t CUtcDateTime::GetSeconds() const { return utc_tm(m_seconds).tm_sec; }

// Breaks the stored seconds down, replaces one field and rebuilds the seconds; nanoseconds are
// kept. tm_to_unix_time_checked throws before the assignment, so a failing call leaves m_seconds
// as it was. SetMonth(12) on 2023-05-10 gives 2024-01-10, and SetDay(31) in February 2023 gives
// 2023-03-03.
#define OSKEL_UTC_DATE_TIME_SETTER(name, field)        \
  void CUtcDateTime::name(int32_t value) {             \
    struct tm broken = utc_tm(m_seconds);              \
    broken.field = value;                              \
    m_seconds = util::tm_to_unix_time_checked(broken); \
  }

OSKEL_UTC_DATE_TIME_SETTER(SetYear, tm_year)
OSKEL_UTC_DATE_TIME_SETTER(SetMonth, tm_mon)
OSKEL_UTC_DATE_TIME_SETTER(SetDay, tm_mday)
OSKEL_UTC_DATE_TIME_SETTER(SetHours, tm_hour)
OSKEL_UTC_DATE_TIME_SETTER(SetMinutes, tm_min)
OSKEL_UTC_DATE_TIME_SETTER(SetSeconds, tm_sec)

#undef OSKEL_UTC_DATE_TIME_SETTER

double CUtcDateTime::GetUtcOffset() {
  // Both breakdowns come from one reading of the clock, and the same UTC arithmetic turns both
  // back into seconds, so their difference is the zone offset alone. Local 14:00 against UTC 12:00
  // gives 7200 s, which is 2.0 hours.
  const time_t now = ::time(nullptr);
  struct tm utc {};
  struct tm local {};
  util::to_utc_tm(now, utc);
  util::to_local_tm(now, local);
  // The local breakdown already holds summer time; adding tm_isdst again would count it twice.
  return std::difftime(static_cast<time_t>(util::tm_to_unix_time_checked(local)),
                       static_cast<time_t>(util::tm_to_unix_time_checked(utc))) /
         3600.0;
}

// Applies the offset in force now, not the one at the value's own date; an invalid value is
// shifted from 0 seconds.
CUtcDateTime CUtcDateTime::ToLocal() const {
  return CUtcDateTime(static_cast<time_t>(shifted_seconds(GetUnixTime(), GetUtcOffset())), m_nanoseconds);
}

// Subtracts the caller's offset: 12:00 read at +2.0 becomes 10:00.
CUtcDateTime CUtcDateTime::ToUtc(double offset_hours) const {
  return CUtcDateTime(static_cast<time_t>(shifted_seconds(GetUnixTime(), -offset_hours)), m_nanoseconds);
}

// Two invalid values with equal nanoseconds compare equal, since both read 0 seconds.
bool CUtcDateTime::operator==(const CUtcDateTime& other) const {
  return GetUnixTime() == other.GetUnixTime() && m_nanoseconds == other.m_nanoseconds;
}

bool CUtcDateTime::operator!=(const CUtcDateTime& other) const { return !(*this == other); }

// Compares seconds first and uses nanoseconds only to break a tie; invalid values sort as 0
// seconds.
bool CUtcDateTime::operator<(const CUtcDateTime& other) const {
  const int64_t mine = GetUnixTime();
  const int64_t theirs = other.GetUnixTime();
  if (mine != theirs) return mine < theirs;
  return m_nanoseconds < other.m_nanoseconds;
}

bool operator>(const CUtcDateTime& left, const CUtcDateTime& right) { return right < left; }

std::string CUtcDateTime::ToString() const { return ToString(kDefaultPattern); }

// Formats the stored seconds, valid or not; utc_tm throws when they cannot be broken down.
std::string CUtcDateTime::ToString(const std::string& pattern) const {
  return format_time(utc_tm(m_seconds), pattern);
}

std::string CUtcDateTime::ToUtcString(const std::string& pattern) const { return ToString(pattern); }

// Breaks the stored seconds down in the C library's local zone; a failure throws from to_local_tm.
std::string CUtcDateTime::ToLocalString(const std::string& pattern) const {
  struct tm local {};
  util::to_local_tm(static_cast<time_t>(m_seconds), local);
  return format_time(local, pattern);
}

CUtcDateTime CUtcDateTime::FromString(const std::string& text, const std::string& pattern) {
  // libstdc++ stops quietly, without failbit, when the text ends before the pattern does; a byte no
  // pattern item accepts, after the text, turns that into the mismatch it is on other platforms.
  std::istringstream in(text + '\x01');
  struct tm broken {};
  in >> std::get_time(&broken, pattern.c_str());
  if (in.fail() || in.bad()) {
    throw exc::runtime_exc_t("Unable to convert string [%1] with date format [%2] to DateTime.", text,
                             pattern);
  }
  // The parsed fields are read as UTC. A field the pattern does not name stays 0, so a tm_mday of
  // 0 rolls back to the last day of the previous month.
  return CUtcDateTime(static_cast<time_t>(util::tm_to_unix_time_checked(broken)));
}

CUtcDateTime CUtcDateTime::FromIso8601String(const std::string& text) {
  CUtcDateTime result = FromString(text, kIso8601Pattern);
  // Only a Z as the very last character marks UTC; a Z anywhere else falls through to the zone
  // search.
  const size_t zulu = text.find('Z');
  if (zulu != std::string::npos && zulu + 1 == text.size()) return result;

  // The date's hyphens match too. For "2024-05-10T12:00:00" the last '-' leaves 12 characters,
  // which no case accepts, so the time stays as parsed.
  const size_t sign = text.find_last_of("+-");
  if (sign == std::string::npos) return result;
  const size_t length = text.size() - sign;
  const char* zone = text.c_str() + sign + 1;
  int hours = 0;
  int minutes = 0;
  int expected = 0;
  int read = 0;
  // Lengths include the sign: "+hhmm" is 5, "+hh:mm" is 6 and "+hh" is 3.
  switch (length) {
    case 5:
      expected = 2;
      read = std::sscanf(zone, "%02d%02d", &hours, &minutes);
      break;
    case 6:
      expected = 2;
      read = std::sscanf(zone, "%02d:%02d", &hours, &minutes);
      break;
    case 3:
      expected = 1;
      read = std::sscanf(zone, "%02d", &hours);
      break;
    default:
      return result;
  }
  // sscanf returns how many numbers it read; "+ab:cd" reads none, so the call only logs a warning
  // and keeps the parsed time.
  if (read != expected) {
    logging::default_section().warning(
        exc::format_keeping_errno("Cannot get timezone from DateTime string: '%1'", text));
    return result;
  }
  // For "+02:00" the offset is 7200 s and is subtracted, since 12:00 two hours east of UTC is
  // 10:00 UTC; a '-' zone adds it instead. The seconds are changed directly, with no validity
  // check.
  const int32_t offset = hours * 3600 + minutes * 60;
  result.m_seconds += text[sign] == '+' ? -offset : offset;
  return result;
}

// Any kind other than 0 or 1 throws.
CUtcDateTime CUtcDateTime::FromFormattedString(const std::string& text, int32_t kind) {
  switch (kind) {
    case 0:
      return FromIso8601String(text);
    case 1:
      return FromString(text, kRfc1123Pattern);
    default:
      throw exc::runtime_exc_t("CDateTime::fromString unknown format");
  }
}

// Called from the catch blocks of the header's Serialize and DeSerialize templates; it is declared
// [[noreturn]], so control never returns to them.
void CUtcDateTime::RethrowSerializeFailure(const std::exception& e) {
  exc::rethrow_with_message("CDateTime::Serialize: Can't serialize data.", e);
}

void CUtcDateTime::RethrowDeSerializeFailure(const std::exception& e) {
  exc::rethrow_with_message("CDateTime::DeSerialize: Can't deserialize data.", e);
}
