#pragma once

#include <sys/time.h>

#include <cstdint>

// Time counted the Windows way, kept by several stored formats and by deadlines: 100-nanosecond ticks
// since 1601-01-01 00:00:00 UTC, held as two 32-bit halves.
struct FILETIME {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};

// The order of the 64-bit values: high halves first, then low halves, both unsigned.
bool operator<(const FILETIME& left, const FILETIME& right);

namespace util {

// A FILETIME with 64-bit arithmetic; the same 8 bytes, so it is assigned and compared as a FILETIME.
// The arithmetic wraps modulo 2^64 without a range check.
class filetime_t : public FILETIME {
 public:
  filetime_t();
  explicit filetime_t(uint64_t ticks);

  static filetime_t now();

  filetime_t& add_milliseconds(uint64_t milliseconds);

  uint64_t ticks() const;

 private:
  void set_ticks(uint64_t ticks);
};

namespace detail {
// Seconds and microseconds since 1970 as ticks since 1601.
filetime_t filetime_from_timeval(const timeval& time);
}  // namespace detail

}  // namespace util
