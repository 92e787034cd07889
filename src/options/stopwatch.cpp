/*
 * One monotonic reading at construction sets both start values. Each reader then subtracts from
 * its own conversion of a fresh reading.
 */
#include "options/stopwatch.h"

namespace lin {

namespace {

timespec monotonic_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

}  // namespace

stopwatch_t::stopwatch_t() {
  const timespec now = monotonic_now();
  m_start_ms = to_ms(now);
  m_start_us = to_us(now);
}

int64_t stopwatch_t::elapsed_ms() const { return to_ms(monotonic_now()) - m_start_ms; }

// Truncating division: 2999 ms gives 2 seconds.
uint64_t stopwatch_t::elapsed_seconds() const { return static_cast<uint64_t>(elapsed_ms()) / 1000; }

uint64_t stopwatch_t::elapsed_us() const { return to_us(monotonic_now()) - m_start_us; }

int64_t stopwatch_t::to_ms(const timespec& time) {
  // Example: 3 s and 999999999 ns give 3999 ms.
  return static_cast<int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

uint64_t stopwatch_t::to_us(const timespec& time) {
  return static_cast<uint64_t>(time.tv_sec) * 1000000 + static_cast<uint64_t>(time.tv_nsec) / 1000;
}

}  // namespace lin
