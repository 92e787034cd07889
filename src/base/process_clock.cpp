/*
 * Gives the process id, pthread_self cut to 32 bits, wall-clock milliseconds cut to 32 bits, and a
 * sleep on Boost's thread clock.
 */
#include "base/process_clock.h"

#include <pthread.h>
#include <unistd.h>

#include <boost/chrono/duration.hpp>
#include <boost/thread/thread.hpp>

#include "text/number_parsing.h"
#include "text/number_text.h"

namespace util {

pid_t get_current_process_id() { return getpid(); }

uint32_t get_current_thread_id() { return static_cast<uint32_t>(pthread_self()); }

std::string thread_id_to_string(uint32_t thread_id) {
  return util::to_string(static_cast<unsigned int>(thread_id));
}

int64_t thread_id_from_string(const std::string& text) { return util::string_to_long(text); }

uint32_t get_tick_count() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return detail::tick_count_from_timeval(tv);
}

void sleep_ms(int milliseconds) {
  // A non-positive count returns without sleeping.
  if (milliseconds <= 0) return;
  boost::this_thread::sleep_for(boost::chrono::milliseconds(milliseconds));
}

namespace detail {

uint32_t tick_count_from_timeval(const timeval& tv) {
  // For example, tv_sec 1000000000 and tv_usec 500000 give 1000000000500 ms, which keeps its low
  // 32 bits as 3567587828.
  const uint64_t ms = static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u;
  return static_cast<uint32_t>(ms);
}

}  // namespace detail

}  // namespace util
