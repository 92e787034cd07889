#pragma once

#include <time.h>

#include <cstdint>

namespace lin {

// A monotonic stopwatch started by its constructor. Each reader takes its own clock reading and none
// restarts it. Conversions truncate.
class stopwatch_t {
 public:
  stopwatch_t();

  int64_t elapsed_ms() const;
  // Whole seconds of elapsed_ms taken as unsigned.
  uint64_t elapsed_seconds() const;
  uint64_t elapsed_us() const;

  // seconds * 1000 + nanoseconds / 1000000, and seconds * 1000000 + nanoseconds / 1000.
  static int64_t to_ms(const timespec& time);
  static uint64_t to_us(const timespec& time);

 private:
  int64_t m_start_ms;
  uint64_t m_start_us;
};

}  // namespace lin
