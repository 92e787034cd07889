// The text and binary forms of CDateTime (date_time.h); the value and its calendar are in
// date_time.cpp.
#include "text/date_time.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <iomanip>
#include <locale>
#include <sstream>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "text/format_message.h"
#include "text/multibyte_text.h"
#include "text/time_conversion.h"

namespace {

const char kClassName[] = "CDateTime";

}  // namespace

// ---- text out

std::string CDateTime::ToString(const std::string& pattern) const {
  // Validity is not checked: the empty value (seconds 0) prints as 1970-01-01 00:00:00, and
  // seconds the C library cannot break down throw from date_time_utc_tm.
  const boost::shared_ptr<struct tm> fields = util::date_time_utc_tm(m_seconds);
  // An empty optional is the failure case (an empty result or one longer than 255 characters) and
  // becomes the exception below.
  const std::optional<std::string> text = util::strftime_text(*fields, pattern);
  if (!text) {
    throw exc::runtime_exc_t("Failed to convert %1 to string with format [%2].", std::string(kClassName),
                             pattern);
  }
  return *text;
}

// With seconds 1588328430 this gives "2020-05-01 10:20:30".
std::string CDateTime::ToString() const { return ToString(std::string("%Y-%m-%d %H:%M:%S")); }

std::wstring CDateTime::ToString(const std::wstring& pattern) const {
  // The pattern is narrowed, formatted and the result widened again, so a failure in either
  // conversion propagates to the caller.
  return util::multibyte_to_unicode(ToString(util::unicode_to_multibyte(pattern)));
}

std::string CDateTime::ToUtcString(const std::string& pattern) const {
  // The stored seconds of a local value hold the local reading, so only a local value has to go
  // through ToUtc before it is broken down; ToLocalString below mirrors this.
  return m_utc ? ToString(pattern) : ToUtc().ToString(pattern);
}

std::string CDateTime::ToLocalString(const std::string& pattern) const {
  return m_utc ? ToLocal().ToString(pattern) : ToString(pattern);
}

std::string CDateTime::ToRoundTripString() const {
  // Invalid covers both the empty value and any reading before 1900.
  if (!IsValid()) return "N 0001-01-01T00:00:00.0000000";
  const CDateTime utc = m_utc ? *this : ToUtc();
  std::ostringstream text;
  // The "G " prefix passes through strftime as literal text. Dividing by 100 gives 100-nanosecond
  // units padded to seven digits: 123456789 ns prints as ".1234567". setw applies to this one
  // number only.
  text << utc.ToString(std::string("G %Y-%m-%dT%H:%M:%S.")) << std::setw(7) << std::setfill('0')
       << utc.m_nanoseconds / 100;
  return text.str();
}

// ---- text in

CDateTime CDateTime::FromString(const std::string& text, const std::string& pattern, bool utc) {
  try {
    // The value starts as not_a_date_time; the check below treats a value still in that state as a
    // failed parse.
    boost::posix_time::ptime time(boost::posix_time::not_a_date_time);
    std::istringstream in(text);
    // The locale takes ownership of the facet.
    in.imbue(std::locale(std::locale(), new boost::posix_time::time_input_facet(pattern)));
    in >> time;
    if (time.is_not_a_date_time()) {
      throw exc::runtime_exc_t("Failed to convert string [%1] with date format [%2] to %3.", text, pattern,
                               std::string(kClassName));
    }
    // date_time_calendar_seconds encodes the parsed fields as if they were UTC, so the text is
    // stored as a wall-clock reading and the flag only labels it.
    const struct tm fields = boost::posix_time::to_tm(time);
    return CDateTime(util::date_time_calendar_seconds(fields), utc);
  } catch (const std::exception& e) {
    // The runtime_exc thrown above is caught here as well, so a failed parse carries both
    // messages.
    exc::rethrow_with_trace_fmt2("%1: Failed to convert from string [%2].", kClassName, text, e);
  }
}

CDateTime CDateTime::FromString(const std::wstring& text, const std::wstring& pattern, bool utc) {
  try {
    boost::posix_time::ptime time(boost::posix_time::not_a_date_time);
    std::wistringstream in(text);
    in.imbue(std::locale(std::locale(), new boost::posix_time::wtime_input_facet(pattern)));
    in >> time;
    if (time.is_not_a_date_time()) {
      throw exc::runtime_exc_t("Unable to convert string [%1] with date format [%2] to %3.",
                               util::unicode_to_multibyte(text), util::unicode_to_multibyte(pattern),
                               std::string(kClassName));
    }
    const struct tm fields = boost::posix_time::to_tm(time);
    return CDateTime(util::date_time_calendar_seconds(fields), utc);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to convert from wide string [%2].", kClassName,
                                 util::unicode_to_multibyte_nothrow(text), e);
  }
}

CDateTime CDateTime::FromIso8601String(const std::string& text, bool utc) {
  try {
    // The pattern stops at the seconds and text after it is ignored, so any zone suffix is left
    // out of this reading and handled below.
    const CDateTime reading = FromString(text, "%Y-%m-%dT%H:%M:%S", utc);
    // Only a trailing 'Z' counts; the reading is already the UTC reading and needs no shift.
    if (text.find('Z') == text.size() - 1) return reading;

    // The last '+' or '-' may be a date hyphen: in "2020-01-01T10:00:00" it sits at index 7 of 19
    // characters, and the length 12 falls to the default case, which returns the reading
    // unshifted.
    const std::string::size_type sign = text.find_last_of("+-");
    if (sign == std::string::npos) return reading;
    const char* zone = text.c_str() + sign + 1;
    int hours = 0;
    int minutes = 0;
    int items = 0;
    int read = 0;
    // The length counts the sign plus the zone text: "+05:30" gives 6, "+0530" gives 5, "+05"
    // gives 3.
    switch (text.size() - sign) {
      case 5:  // +0530
        items = 2;
        read = sscanf(zone, "%2d%2d", &hours, &minutes);
        break;
      case 6:  // +05:30
        items = 2;
        read = sscanf(zone, "%2d:%2d", &hours, &minutes);
        break;
      case 3:  // +05
        items = 1;
        read = sscanf(zone, "%2d", &hours);
        break;
      default:
        return reading;
    }
    // A zone of the right length that sscanf cannot read is not an error; the unshifted reading is
    // returned.
    if (read != items) {
      logging::default_section().warning(
          util::format_message("Cannot get timezone from DateTime string: '%1'", text));
      return reading;
    }
    // "2020-01-01T10:00:00+05:30" gives offset 19800; '+' subtracts it, so the stored reading
    // becomes 04:30:00, and a '-' zone adds it instead.
    const int64_t offset = static_cast<int64_t>(hours) * 3600 + static_cast<int64_t>(minutes) * 60;
    const int64_t seconds = text[sign] == '+' ? reading.m_seconds - offset : reading.m_seconds + offset;
    return CDateTime(seconds, utc);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to convert from ISO 8601 string [%2].", kClassName, text, e);
  }
}

CDateTime CDateTime::FromFormattedString(const std::string& text, int kind, bool utc) {
  try {
    switch (kind) {
      case 0:
        return FromIso8601String(text, utc);
      case 1:
        // The literal "GMT" must be present in the text; no shift is applied, so the reading is
        // stored as written.
        return FromString(text, "%a, %d %b %Y %H:%M:%S GMT", utc);
      default:
        // The thrown error is also caught below and gets the formatted-string trace entry.
        throw exc::runtime_exc_t("Unknown format: [%1]", std::to_string(kind));
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to convert from formatted string [%2]", kClassName, text, e);
  }
}

// ---- binary form

void CDateTime::RethrowSerializeFailure(const std::exception& e) {
  // Called from the catch blocks of the Serialize and DeSerialize templates; the trace entry is
  // added and the exception is rethrown, never returning.
  exc::rethrow_with_trace_fmt1("%1: Failed to serialize.", kClassName, e);
}

void CDateTime::RethrowDeSerializeFailure(const std::exception& e) {
  exc::rethrow_with_trace_fmt1("%1: Failed to deserialize.", kClassName, e);
}
