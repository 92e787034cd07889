/*
 * Saves TZ when built, sets it through set(), and on destruction restores the saved value, or
 * unsets TZ when it had none, calling tzset() each time.
 */
#include "support/time_zone.h"

#include <stdlib.h>
#include <time.h>

scoped_time_zone_t::scoped_time_zone_t() : m_had_previous(false) {
  const char* previous = ::getenv("TZ");
  m_had_previous = previous != nullptr;
  if (m_had_previous) m_previous = previous;
}

scoped_time_zone_t::scoped_time_zone_t(const char* zone) : scoped_time_zone_t() { set(zone); }

scoped_time_zone_t::~scoped_time_zone_t() {
  if (m_had_previous) {
    ::setenv("TZ", m_previous.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

void scoped_time_zone_t::set(const char* zone) {
  ::setenv("TZ", zone, 1);
  ::tzset();
}
