#pragma once

#include <cstdint>

// The Windows calendar record that several exchange formats carry: eight unsigned 16-bit fields in
// this order, the month counted from 1.
struct SYSTEMTIME {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};
