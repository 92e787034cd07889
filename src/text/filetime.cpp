#include "text/filetime.h"

namespace {
constexpr uint64_t kTicksPerMillisecond = 10000;
constexpr uint64_t kTicksPerMicrosecond = 10;
constexpr uint64_t kTicksPerSecond = 10000000;
// From 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;
}  // namespace

bool operator<(const FILETIME& left, const FILETIME& right) {
  if (left.dwHighDateTime != right.dwHighDateTime) return left.dwHighDateTime < right.dwHighDateTime;
  return left.dwLowDateTime < right.dwLowDateTime;
}

namespace util {

filetime_t::filetime_t() : FILETIME{0, 0} {}

filetime_t::filetime_t(uint64_t ticks) : FILETIME{0, 0} { set_ticks(ticks); }

filetime_t filetime_t::now() {
  timeval time{};
  ::gettimeofday(&time, nullptr);
  return detail::filetime_from_timeval(time);
}

filetime_t& filetime_t::add_milliseconds(uint64_t milliseconds) {
  set_ticks(ticks() + milliseconds * kTicksPerMillisecond);
  return *this;
}

uint64_t filetime_t::ticks() const { return (static_cast<uint64_t>(dwHighDateTime) << 32) | dwLowDateTime; }

void filetime_t::set_ticks(uint64_t ticks) {
  dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
  dwLowDateTime = static_cast<uint32_t>(ticks);
}

namespace detail {

filetime_t filetime_from_timeval(const timeval& time) {
  return filetime_t(static_cast<uint64_t>(time.tv_sec) * kTicksPerSecond +
                    static_cast<uint64_t>(time.tv_usec) * kTicksPerMicrosecond + kUnixEpochTicks);
}

}  // namespace detail

}  // namespace util
