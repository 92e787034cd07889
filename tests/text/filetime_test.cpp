/*
 * Checks the util FILETIME helpers, which count 100-nanosecond ticks since 1 January 1601 and
 * split the count into a low and a high 32-bit half. The tests cover conversion from timeval and
 * from seconds, the current UTC and local readings, and millisecond and second arithmetic that
 * carries between the halves. They also cover ordering, a readable UTC date, and the "high:low"
 * text form with its parse errors. Each test builds its own values, except the local-time test,
 * which sets the zone through a scoped guard.
 */
#include "text/filetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "exc/exc_base.h"
#include "support/time_zone.h"

namespace {

TEST(Filetime, TimevalTicksCountFrom1601) {
  // 116444736000000000 is the 11644473600 seconds from 1601 to 1970 times 10,000,000 ticks per
  // second, so the Unix epoch maps to it. For {1, 1}, one second adds 10,000,000 ticks and one
  // microsecond adds 10.
  EXPECT_EQ(116444736000000000LL, util::timeval_to_filetime(timeval{0, 0}));
  EXPECT_EQ(116444736000000000LL + 10000000LL + 10LL, util::timeval_to_filetime(timeval{1, 1}));
  EXPECT_EQ(116444736000000000LL, util::seconds_to_filetime(0));
  // Negative seconds are allowed and step below the epoch offset.
  EXPECT_EQ(116444736000000000LL - 10000000LL, util::seconds_to_filetime(-1));

  const util::filetime_t epoch(116444736000000000ULL);
  // seconds() and milliseconds() divide the tick count by 10,000,000 and by 10,000, so they count
  // from 1601, not 1970.
  EXPECT_EQ(11644473600ULL, epoch.seconds());
  EXPECT_EQ(11644473600000ULL, epoch.milliseconds());
}

TEST(Filetime, NowFollowsTheWallClock) {
  timeval before{};
  ::gettimeofday(&before, nullptr);
  const util::filetime_t now = util::filetime_t::now();
  // Only a lower bound is checked, because the clock keeps moving after the timeval is read.
  EXPECT_FALSE(now < util::filetime_t(static_cast<uint64_t>(util::timeval_to_filetime(before))));
}

TEST(Filetime, NowLocalCountsTheLocalReading) {
  // The zone is five and a half hours (19800 seconds) east of UTC with no daylight saving, and the
  // guard restores the previous zone when it is destroyed.
  scoped_time_zone_t zone("IST-5:30");
  const util::filetime_t utc = util::filetime_t::now();
  const util::filetime_t local = util::filetime_t::now_local();
  const int64_t shift_seconds = static_cast<int64_t>(local.seconds()) - static_cast<int64_t>(utc.seconds());
  // One extra second is allowed because the two readings are taken at different moments and may
  // straddle a second boundary.
  EXPECT_GE(shift_seconds, 19800);
  EXPECT_LE(shift_seconds, 19801);
}

TEST(Filetime, ArithmeticCarriesAcrossTheHalves) {
  util::filetime_t value;
  EXPECT_EQ(0u, value.ticks());
  // The low half starts 10,000 ticks (one millisecond) short of overflow, so adding one
  // millisecond must carry exactly into the high half and leave the low half zero.
  value.dwLowDateTime = 0xFFFFFFFF - 9999;
  value.add_milliseconds(1);
  EXPECT_EQ(1u, value.dwHighDateTime);
  EXPECT_EQ(0u, value.dwLowDateTime);
  value.subtract_milliseconds(1);
  EXPECT_EQ(0xFFFFFFFFULL - 9999, value.ticks());
  util::filetime_t seconds(20000000);
  // subtract_seconds changes the object itself, so the second call acts on the 10,000,000 ticks
  // left over. Taking away 20,000,000 wraps modulo 2^64 to 2^64 minus 10,000,000.
  EXPECT_EQ(10000000u, seconds.subtract_seconds(1).ticks());
  EXPECT_EQ(0xFFFFFFFFFFFFFFFFULL - 9999999, seconds.subtract_seconds(2).ticks());
}

TEST(Filetime, ComparisonsOrderTheSixtyFourBitValues) {
  struct Case {
    FILETIME left;
    FILETIME right;
    bool less;
  };
  // Each initialiser gives the low half first, then the high half. The first two cases show that
  // the high half outweighs any low half, and the last shows that the high half compares unsigned.
  const Case cases[] = {
      {{0xFFFFFFFF, 0}, {0, 1}, true}, {{0, 1}, {0xFFFFFFFF, 0}, false},          {{1, 7}, {2, 7}, true},
      {{2, 7}, {2, 7}, false},         {{0, 0x80000000}, {0, 0x7FFFFFFF}, false},
  };
  for (const auto& c : cases) {
    const bool equal =
        c.left.dwHighDateTime == c.right.dwHighDateTime && c.left.dwLowDateTime == c.right.dwLowDateTime;
    EXPECT_EQ(c.less, c.left < c.right) << c.left.dwHighDateTime << ":" << c.left.dwLowDateTime;
    EXPECT_EQ(c.less || equal, c.left <= c.right);
    EXPECT_EQ(!c.less && !equal, c.left > c.right);
    EXPECT_EQ(equal, c.left == c.right);
  }
}

TEST(Filetime, ReadableStringIsTheUtcDate) {
  // The date is day/month/year without zero padding, then a 24-hour UTC time. The 0.789 seconds
  // left in this tick count are dropped, not rounded.
  EXPECT_EQ("1/5/2024 12:34:56", util::filetime_t(133590404967890000ULL).to_readable_string());
  EXPECT_EQ("1/1/1970 00:00:00", util::filetime_t(116444736000000000ULL).to_readable_string());
  // Tick zero reads as the start of the count.
  EXPECT_EQ("1/1/1601 00:00:00", util::filetime_t(0).to_readable_string());
}

TEST(Filetime, HalvesTextRoundTrips) {
  FILETIME time{5, 7};
  // The text is the high half, a colon, then the low half, both in decimal.
  EXPECT_EQ("7:5", util::filetime_to_string(time));
  FILETIME read{0, 0};
  util::filetime_from_string(read, "7:5");
  EXPECT_EQ(7u, read.dwHighDateTime);
  EXPECT_EQ(5u, read.dwLowDateTime);
  EXPECT_EQ("4294967295:0", util::filetime_to_string(FILETIME{0, 0xFFFFFFFF}));
}

TEST(Filetime, MalformedHalvesTextIsRefused) {
  struct Case {
    std::string text;
    std::string message;
    uint32_t high_after;
  };
  const Case cases[] = {
      {":5", "Cannot convert string value to unsigned integer. Given string: [].", 2},
      {"7:", "Cannot convert string value to unsigned integer. Given string: [].", 7},
      {"75", "Cannot convert string value to FILETIME: no ':' between the halves. Given string: [75].", 2},
  };
  for (const auto& c : cases) {
    FILETIME time{1, 2};  // low 1, high 2
    try {
      util::filetime_from_string(time, c.text);
      ADD_FAILURE() << c.text;
    } catch (const exc::exc_base_t& e) {
      EXPECT_EQ(c.message, std::string(e.what())) << c.text;
    }
    // The high half is stored before the low half is parsed. A bad low text such as "7:" therefore
    // leaves the new high of 7, while a bad high or a missing colon leaves the high at 2. The low
    // half stays 1 in every case.
    EXPECT_EQ(c.high_after, time.dwHighDateTime) << c.text;
    EXPECT_EQ(1u, time.dwLowDateTime) << c.text;
  }
}

}  // namespace
