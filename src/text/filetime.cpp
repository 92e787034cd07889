/*
 * Supplies ordering and equality for FILETIME, conversions from Unix times to 100-nanosecond ticks
 * since 1601-01-01, and filetime_t, which keeps one 64-bit tick count split across the two 32-bit
 * halves of FILETIME. Every filetime_t operation reads the count through ticks() and writes it
 * back through set_ticks(), so the halves are the only state. A "high:low" decimal text form
 * converts between strings and FILETIME.
 */
#include "text/filetime.h"

#include <ctime>
#include <iomanip>
#include <sstream>

#include "exc/runtime_exc.h"
#include "text/time_conversion.h"
#include "text/value_conversions.h"

namespace {
constexpr uint64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerMicrosecond = 10;
constexpr int64_t kTicksPerSecond = 10000000;
// From 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
// kUnixEpochTicks divided by kTicksPerSecond: 116444736000000000 / 10000000 = 11644473600.
constexpr int64_t kUnixEpochSeconds = 11644473600LL;
}  // namespace

// Comparing the high half first, then the low half, orders FILETIMEs the same way as their
// combined 64-bit tick counts.
bool operator<(const FILETIME& left, const FILETIME& right) {
  if (left.dwHighDateTime != right.dwHighDateTime) return left.dwHighDateTime < right.dwHighDateTime;
  return left.dwLowDateTime < right.dwLowDateTime;
}

bool operator<=(const FILETIME& left, const FILETIME& right) { return !(right < left); }

bool operator>(const FILETIME& left, const FILETIME& right) { return right < left; }

bool operator==(const FILETIME& left, const FILETIME& right) {
  return left.dwHighDateTime == right.dwHighDateTime && left.dwLowDateTime == right.dwLowDateTime;
}

namespace util {

int64_t timeval_to_filetime(const timeval& time) {
  // Seconds and microseconds are scaled to ticks and shifted by the 1601 epoch: tv_sec 1 and
  // tv_usec 500000 give 10000000 + 5000000 + kUnixEpochTicks.
  return static_cast<int64_t>(time.tv_sec) * kTicksPerSecond +
         static_cast<int64_t>(time.tv_usec) * kTicksPerMicrosecond + kUnixEpochTicks;
}

int64_t seconds_to_filetime(int64_t seconds) { return seconds * kTicksPerSecond + kUnixEpochTicks; }

filetime_t::filetime_t() : FILETIME{0, 0} {}

filetime_t::filetime_t(uint64_t ticks) : FILETIME{0, 0} { set_ticks(ticks); }

filetime_t filetime_t::now() {
  timeval time{};
  ::gettimeofday(&time, nullptr);
  return filetime_t(static_cast<uint64_t>(timeval_to_filetime(time)));
}

filetime_t filetime_t::now_local() {
  timeval time{};
  ::gettimeofday(&time, nullptr);
  // Only the whole seconds are replaced by the re-encoded local reading; the microseconds from the
  // clock are kept.
  struct tm local {};
  to_local_tm(time.tv_sec, local);
  time.tv_sec = static_cast<time_t>(tm_to_unix_time_checked(local));
  return filetime_t(static_cast<uint64_t>(timeval_to_filetime(time)));
}

uint64_t filetime_t::milliseconds() const { return ticks() / kTicksPerMillisecond; }

uint64_t filetime_t::seconds() const { return ticks() / kTicksPerSecond; }

filetime_t& filetime_t::add_milliseconds(uint64_t milliseconds) {
  set_ticks(ticks() + milliseconds * kTicksPerMillisecond);
  return *this;
}

filetime_t& filetime_t::subtract_milliseconds(uint64_t milliseconds) {
  set_ticks(ticks() - milliseconds * kTicksPerMillisecond);
  return *this;
}

filetime_t& filetime_t::subtract_seconds(uint64_t seconds) {
  set_ticks(ticks() - seconds * static_cast<uint64_t>(kTicksPerSecond));
  return *this;
}

std::string filetime_t::to_readable_string() const {
  // seconds() counts from 1601, so subtracting the epoch gap gives Unix seconds for the UTC
  // breakdown.
  const int64_t unix_seconds = static_cast<int64_t>(seconds()) - kUnixEpochSeconds;
  struct tm time {};
  to_utc_tm(static_cast<time_t>(unix_seconds), time);
  std::ostringstream out;
  // The date fields go out before setfill, so they are not padded while the time fields are: 1 May
  // 2020 10:20:30 prints as "1/5/2020 10:20:30".
  out << time.tm_mday << '/' << time.tm_mon + 1 << '/' << time.tm_year + 1900 << ' ' << std::setfill('0')
      << std::setw(2) << time.tm_hour << ':' << std::setw(2) << time.tm_min << ':' << std::setw(2)
      << time.tm_sec;
  return out.str();
}

// The high half fills bits 32..63 and the low half bits 0..31; set_ticks below splits a count the
// same way.
uint64_t filetime_t::ticks() const { return (static_cast<uint64_t>(dwHighDateTime) << 32) | dwLowDateTime; }

void filetime_t::set_ticks(uint64_t ticks) {
  dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
  dwLowDateTime = static_cast<uint32_t>(ticks);
}

std::string filetime_to_string(const FILETIME& time) {
  // Prints each half in decimal, the form filetime_from_string reads back.
  return std::to_string(time.dwHighDateTime) + ":" + std::to_string(time.dwLowDateTime);
}

void filetime_from_string(FILETIME& time, const std::string& text) {
  // Only the first colon splits the text; anything after it, further colons included, goes to the
  // low half's conversion.
  const size_t colon = text.find(':');
  // Without the separator the whole text would land in both halves.
  if (colon == std::string::npos) {
    throw exc::runtime_exc_t(
        "Cannot convert string value to FILETIME: no ':' between the halves. Given string: [%1].", text);
  }
  unsigned int high = 0;
  convert_from_string(text.substr(0, colon), high);
  // The high half is stored before the low half is parsed, so if parsing the low half fails, the
  // new high half has already been written.
  time.dwHighDateTime = high;
  unsigned int low = 0;
  convert_from_string(text.substr(colon + 1), low);
  time.dwLowDateTime = low;
}

}  // namespace util
