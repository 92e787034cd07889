#pragma once

#include <sys/time.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

// Identity of the running process and thread, a 32-bit millisecond clock and a millisecond sleep.
// Nothing else in the library calls getpid, pthread_self, gettimeofday or a sleep directly, so the
// ids in log lines, exceptions and thread registries all come from one place.
namespace util {

pid_t get_current_process_id();

// pthread_self() truncated to 32 bits: the one thread id of the whole library.
uint32_t get_current_thread_id();

std::string thread_id_to_string(uint32_t thread_id);
// Decimal; a text without digits throws as util::string_to_long does.
int64_t thread_id_from_string(const std::string& text);

// Wall-clock milliseconds, low 32 bits: wraps after about 49.7 days and jumps when the clock is set.
// Measure intervals as unsigned 32-bit differences of two readings.
uint32_t get_tick_count();

// Sleeps against the monotonic clock, so setting the wall clock neither shortens nor stretches it.
// Zero or a negative count returns at once.
void sleep_ms(int milliseconds);

namespace detail {
uint32_t tick_count_from_timeval(const timeval& tv);
}  // namespace detail

}  // namespace util
