/*
 * Tests TimeSpan, a signed span in seconds. The tests cover splitting into days, hours, minutes
 * and seconds, clock strings, totals and factory functions, and comparisons. They also cover
 * ToString through a time format and UnitsBetween. Every split part carries the span's sign and is
 * truncated toward zero. Bad formats, a zero unit and 64-bit overflow raise exc::runtime_exc_t.
 */
#include "text/time_span.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "exc/runtime_exc.h"
#include "support/time_zone.h"
#include "text/date_time.h"

namespace {

struct Parts {
  int64_t days, hours, minutes, seconds;
};

// Gathers Split's four output arguments into one Parts value, so table rows can hold them.
Parts split(int64_t span) {
  Parts parts{};
  TimeSpan(span).Split(parts.days, parts.hours, parts.minutes, parts.seconds);
  return parts;
}

TEST(TimeSpan, SplitsTruncatingTowardZero) {
  struct Case {
    int64_t span;
    Parts parts;
    int64_t split_hours;
    std::string clock;
  };
  // For -90061, which is minus one day and 3661 seconds, every part is -1. SplitHours folds the
  // day into the hours, giving -25. The clock string writes one leading minus, then magnitudes
  // padded to two digits; hours may run past two digits, as in 100.
  const Case cases[] = {
      {3725, {0, 1, 2, 5}, 1, "01:02:05"},      {90000, {1, 1, 0, 0}, 25, "25:00:00"},
      {-90, {0, 0, -1, -30}, 0, "-00:01:30"},   {-90061, {-1, -1, -1, -1}, -25, "-25:01:01"},
      {360000, {4, 4, 0, 0}, 100, "100:00:00"}, {0, {0, 0, 0, 0}, 0, "00:00:00"},
  };
  for (const auto& c : cases) {
    const Parts parts = split(c.span);
    EXPECT_EQ(c.parts.days, parts.days) << c.span;
    EXPECT_EQ(c.parts.hours, parts.hours) << c.span;
    EXPECT_EQ(c.parts.minutes, parts.minutes) << c.span;
    EXPECT_EQ(c.parts.seconds, parts.seconds) << c.span;
    int64_t hours = 0, minutes = 0, seconds = 0;
    TimeSpan(c.span).SplitHours(hours, minutes, seconds);
    EXPECT_EQ(c.split_hours, hours) << c.span;
    EXPECT_EQ(c.parts.minutes, minutes) << c.span;
    EXPECT_EQ(c.parts.seconds, seconds) << c.span;
    EXPECT_EQ(c.clock, TimeSpan(c.span).ToClockString(":")) << c.span;
  }
  // The separator argument goes between each pair of fields, so it may be any text.
  EXPECT_EQ("01h02h05", TimeSpan(3725).ToClockString("h"));
}

TEST(TimeSpan, TotalsAndFactories) {
  // -90 seconds is -1.5 minutes, which truncates toward zero to -1, not -2.
  EXPECT_EQ(-1, TimeSpan(-90).GetTotalMinutes());
  EXPECT_EQ(172800, TimeSpan::FromDays(2).GetTotalSeconds());
  EXPECT_EQ(48, TimeSpan::FromDays(2).GetTotalHours());
  EXPECT_EQ(2, TimeSpan::FromDays(2).GetTotalDays());
  EXPECT_EQ(7200, TimeSpan::FromHours(2).GetTotalSeconds());
  EXPECT_EQ(120, TimeSpan::FromMinutes(2).GetTotalSeconds());
  EXPECT_TRUE(TimeSpan(-1) < TimeSpan(0));
  EXPECT_TRUE(TimeSpan(1) >= TimeSpan(1));
  EXPECT_FALSE(TimeSpan(1) > TimeSpan(1));
  // A span built from a CDateTime holds its Unix seconds; the default CDateTime(true) gives 0.
  EXPECT_EQ(1588328430, TimeSpan(CDateTime(1588328430, true)).GetTotalSeconds());
  EXPECT_EQ(0, TimeSpan::FromDateTime(CDateTime(true)).GetTotalSeconds());
}

TEST(TimeSpan, ToStringReadsTheSpanAsATimeAfterTheEpoch) {
  // The span is formatted as a time that many seconds after the epoch, so 90000 seconds (25 hours)
  // prints 01:00:00 and the day is lost. Both an empty format and a 300-character one end in the
  // exception.
  EXPECT_EQ("01:02:05", TimeSpan(3725).ToString("%H:%M:%S"));
  EXPECT_EQ("01:00:00", TimeSpan(90000).ToString("%H:%M:%S"));
  for (const std::string& format : {std::string(), std::string(300, 'x')}) {
    try {
      TimeSpan(1).ToString(format);
      ADD_FAILURE() << format;
    } catch (const exc::runtime_exc_t& e) {
      EXPECT_EQ("Failed convert TimeSpan to string using format [" + format + "].", std::string(e.what()));
    }
  }
}

TEST(TimeSpan, UnitsBetweenCountsBoundaries) {
  // The count is boundaries crossed, not elapsed time: 200 and 199 fall in units 2 and 1, giving
  // 1. 199 and 100 share unit 1, giving 0. With a day as the unit, 86401 and 86399 straddle one
  // day boundary.
  EXPECT_EQ(1, TimeSpan::UnitsBetween(200, 199, 100));
  EXPECT_EQ(0, TimeSpan::UnitsBetween(199, 100, 100));
  EXPECT_EQ(1, TimeSpan::UnitsBetween(CDateTime(86401, true), CDateTime(86399, true), 86400));
  try {
    TimeSpan::UnitsBetween(5, 3, 0);
    ADD_FAILURE();
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("Unable to count units between [5] and [3] seconds: the unit is 0.", e.what());
  }
  EXPECT_THROW(TimeSpan::UnitsBetween(CDateTime(5, true), CDateTime(3, true), 0), exc::runtime_exc_t);
  try {
    // The smallest int64 value divided by -1 cannot be represented, so the call is refused instead
    // of computed.
    TimeSpan::UnitsBetween(std::numeric_limits<int64_t>::min(), 0, -1);
    ADD_FAILURE();
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ(
        "Unable to count units between [-9223372036854775808] and [0] seconds: the quotient by the unit [-1] "
        "does not fit 64 bits.",
        e.what());
  }
}

TEST(TimeSpan, LocalAndUtcReadingsOfOneInstantAreZeroUnitsApart) {
  // The local reading of an instant still counts zero units away from its UTC reading, so the
  // comparison is between instants and not wall-clock fields.
  scoped_time_zone_t zone("IST-5:30");
  const CDateTime utc(1588328430, true);
  const CDateTime local = utc.ToLocal();
  EXPECT_EQ(0, TimeSpan::UnitsBetween(local, utc, 1));
  EXPECT_EQ(0, TimeSpan::UnitsBetween(utc, local, 60));
}

}  // namespace
