#pragma once

#include <sys/time.h>

#include <cstdint>
#include <string>

// Time counted the Windows way, kept by several stored formats and by deadlines: 100-nanosecond ticks
// since 1601-01-01 00:00:00 UTC, held as two 32-bit halves.
struct FILETIME {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};

// The order of the 64-bit values: high halves first, then low halves, both unsigned.
bool operator<(const FILETIME& left, const FILETIME& right);
bool operator<=(const FILETIME& left, const FILETIME& right);
bool operator>(const FILETIME& left, const FILETIME& right);
bool operator==(const FILETIME& left, const FILETIME& right);

namespace util {

// Ticks since 1601 of seconds and microseconds since 1970; no check.
int64_t timeval_to_filetime(const timeval& time);
int64_t seconds_to_filetime(int64_t seconds);

// A FILETIME with 64-bit arithmetic; the same 8 bytes, so it is assigned and compared as a FILETIME.
// The arithmetic wraps modulo 2^64 without a range check.
class filetime_t : public FILETIME {
 public:
  filetime_t();
  explicit filetime_t(uint64_t ticks);

  static filetime_t now();
  // The local wall-clock reading counted as if it were UTC. A time the calendar arithmetic cannot
  // hold throws "Failed to convert calendar time to Unix time.".
  static filetime_t now_local();

  // Both count from 1601, truncated.
  uint64_t milliseconds() const;
  uint64_t seconds() const;

  filetime_t& add_milliseconds(uint64_t milliseconds);
  filetime_t& subtract_milliseconds(uint64_t milliseconds);
  filetime_t& subtract_seconds(uint64_t seconds);

  // "d/m/yyyy hh:mm:ss" in UTC, the sub-second rest dropped: 1/5/2024 12:34:56.
  std::string to_readable_string() const;

  uint64_t ticks() const;

 private:
  void set_ticks(uint64_t ticks);
};

// The two halves in decimal, high first: "7:5".
std::string filetime_to_string(const FILETIME& time);
// The inverse. A text without ":" is refused; when only the low half fails, the high half has
// already been stored.
void filetime_from_string(FILETIME& time, const std::string& text);

}  // namespace util
