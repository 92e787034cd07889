#pragma once

#include <string>

// Sets the process's time zone (a POSIX TZ string) for the rest of the scope and puts the earlier
// TZ back at its end, tzset() included both ways.
class scoped_time_zone_t {
 public:
  // Keeps the current zone, to be changed with set().
  scoped_time_zone_t();
  explicit scoped_time_zone_t(const char* zone);
  ~scoped_time_zone_t();
  scoped_time_zone_t(const scoped_time_zone_t&) = delete;
  scoped_time_zone_t& operator=(const scoped_time_zone_t&) = delete;

  void set(const char* zone);

 private:
  bool m_had_previous;
  std::string m_previous;
};
