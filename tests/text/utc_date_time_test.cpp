/*
 * Tests CUtcDateTime, a UTC instant made of Unix seconds and nanoseconds. The tests cover validity
 * and comparison rules, nanosecond and millisecond limits, and round trips through FILETIME ticks
 * and SYSTEMTIME. They also cover struct tm calendar fields with setters that roll over, and
 * offsets under TZ zones set by scoped_time_zone_t. Parsing and formatting of strings, including
 * ISO 8601 zone suffixes, are checked, along with a two-version binary form written through an
 * in-memory device. Error texts are captured through what_of and compared in full.
 */
#include "text/utc_date_time.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "io/binary_stream.h"
#include "io/mem_dev.h"
#include "support/log_lines.h"
#include "support/time_zone.h"
#include "support/what_of.h"

namespace {

// 2020-05-01 10:20:30 UTC.
constexpr time_t kMay2020 = 1588328430;

TEST(CUtcDateTime, ValidityStartsIn1900AndExcludesTheEpoch) {
  // Validity starts at 1900-01-01, which is -2208988800, and excludes 0. One day earlier, at
  // -2209075200, the value is invalid and reads back as 0 seconds. An invalid value also drops its
  // nanoseconds, as the 5 turning into 0 shows.
  EXPECT_FALSE(CUtcDateTime().IsValid());
  EXPECT_FALSE(CUtcDateTime::FromUnixTime(0).IsValid());
  EXPECT_EQ(0, CUtcDateTime().GetUnixTime());
  EXPECT_EQ(0, CUtcDateTime().ToTimespec().tv_sec);
  EXPECT_EQ(0, CUtcDateTime(0, 5).ToTimespec().tv_nsec);
  EXPECT_TRUE(CUtcDateTime(1).IsValid());
  EXPECT_FALSE(CUtcDateTime(-2209075200).IsValid());
  EXPECT_EQ(0, CUtcDateTime(-2209075200).GetUnixTime());
  EXPECT_TRUE(CUtcDateTime(-2208988800).IsValid());
  EXPECT_EQ(2147483647, CUtcDateTime::MaxValue().GetUnixTime());
}

TEST(CUtcDateTime, ComparesEffectiveSecondsThenNanoseconds) {
  // Comparison uses the effective seconds first: an invalid -5000000000 counts as 0, so it equals
  // (0, 3) and sorts below 1.
  EXPECT_TRUE(CUtcDateTime(5, 7) < CUtcDateTime(5, 8));
  EXPECT_TRUE(CUtcDateTime(5, 8) > CUtcDateTime(5, 7));
  EXPECT_TRUE(CUtcDateTime(0, 3) == CUtcDateTime(-5000000000, 3));
  EXPECT_TRUE(CUtcDateTime(0, 3) != CUtcDateTime(0, 4));
  EXPECT_TRUE(CUtcDateTime(-5000000000) < CUtcDateTime(1));
}

TEST(CUtcDateTime, NanosecondLimits) {
  // The constructor refuses a nanosecond count of 1000000000 or more. A timespec whose tv_nsec
  // does not fit the nanosecond field fails its narrowing cast before any limit check.
  EXPECT_EQ(
      "Unable to create CDateTime object: nanoseconds limit exceeded. UtcTime: [5], nanoseconds: "
      "[1000000000]",
      what_of([] { CUtcDateTime(5, 1000000000u); }));
  timespec too_big{5, 5000000000L};
  EXPECT_EQ("Unable to cast value from [l] to [j]. Value: [5000000000]\n--tr:Stack:",
            what_of([&] { CUtcDateTime{too_big}; }));
  timespec fine{5, 999999999L};
  EXPECT_EQ(999999999u, CUtcDateTime(fine).GetNanoseconds());

  CUtcDateTime value(5, 7);
  // SetMilliseconds stores milliseconds times 1000000 as nanoseconds, so 999 becomes 999000000. A
  // refused setter leaves the earlier value in place.
  value.SetMilliseconds(999);
  EXPECT_EQ(999000000u, value.GetNanoseconds());
  EXPECT_EQ(999u, value.GetMilliseconds());
  EXPECT_EQ("Unable to set milliseconds due to a limit violation. Nanoseconds: [1000000000]",
            what_of([&] { value.SetMilliseconds(1000); }));
  // 4295 * 1000000 wraps to 5032704 in 32 bits, which would pass a 32-bit check.
  EXPECT_EQ("Unable to set milliseconds due to a limit violation. Nanoseconds: [4295000000]",
            what_of([&] { value.SetMilliseconds(4295); }));
  EXPECT_EQ("Unable to set nanoseconds due to a limit violation. Nanoseconds: [1000000000]",
            what_of([&] { value.SetNanoseconds(1000000000u); }));
  EXPECT_EQ(999000000u, value.GetNanoseconds());
}

TEST(CUtcDateTime, FileTimeTicksRoundTrip) {
  // FILETIME counts 100 ns ticks since 1601, and 116444736000000000 ticks is the Unix epoch. The
  // five spare ticks become 500 ns, fewer than one microsecond. FileTimeToUnixTime drops the
  // sub-second ticks, so 9999999 extra ticks still give kMay2020.
  const CUtcDateTime value = CUtcDateTime::FromFileTime(116444736000000005ULL);
  EXPECT_EQ(0u, value.GetNanoseconds() / 1000);
  EXPECT_EQ(500u, value.GetNanoseconds());
  EXPECT_EQ(116444736000000005ULL, value.ToFileTime());
  EXPECT_EQ(kMay2020, CUtcDateTime::FileTimeToUnixTime(static_cast<uint64_t>(kMay2020) * 10000000ULL +
                                                       116444736000000000ULL + 9999999ULL));
}

TEST(CUtcDateTime, SystemTimeRoundTrip) {
  // The SYSTEMTIME fields run year, month, weekday, day, hour, minute, second, milliseconds. The
  // weekday 3 given here is ignored on input and written back as 0. An invalid value converts to
  // an all-zero struct, and 1000 ms is refused.
  const SYSTEMTIME leap{2024, 2, 3, 29, 12, 30, 45, 250};
  const CUtcDateTime value(leap);
  EXPECT_EQ(1709209845, value.GetUnixTime());
  EXPECT_EQ(250000000u, value.GetNanoseconds());
  const SYSTEMTIME back = value.ToSystemTime();
  const SYSTEMTIME expected{2024, 2, 0, 29, 12, 30, 45, 250};
  EXPECT_EQ(0, std::memcmp(&expected, &back, sizeof back));
  const SYSTEMTIME zeros{};
  const SYSTEMTIME invalid = CUtcDateTime().ToSystemTime();
  EXPECT_EQ(0, std::memcmp(&zeros, &invalid, sizeof invalid));

  EXPECT_EQ(
      "Unable to create CDateTime object: milliseconds limit exceeded. UtcTime: [1709209845], milliseconds: "
      "[1000]",
      what_of([] {
        CUtcDateTime::FromSystemTime(SYSTEMTIME{2024, 2, 0, 29, 12, 30, 45, 1000});
      }));
  // The second before the epoch is a time like any other, not a failure mark.
  EXPECT_EQ(-1, CUtcDateTime(SYSTEMTIME{1969, 12, 0, 31, 23, 59, 59, 0}).GetUnixTime());
}

TEST(CUtcDateTime, CalendarFieldsAreThoseOfStructTm) {
  // The getters return struct tm fields: year 124 is 2024 and month 2 is March. The setters take
  // the same offsets and roll over. Month 12 becomes January 2025, day 0 goes back to the last day
  // of the month before, and seconds -1 borrows from the previous day. The nanoseconds survive
  // every setter.
  CUtcDateTime value(1710460800 + 3723);  // 2024-03-15 01:02:03
  EXPECT_EQ(124, value.GetYear());
  EXPECT_EQ(2, value.GetMonth());
  EXPECT_EQ(15, value.GetDay());
  EXPECT_EQ(1, value.GetHours());
  EXPECT_EQ(2, value.GetMinutes());
  EXPECT_EQ(3, value.GetSeconds());

  value.SetNanoseconds(42);
  value.SetMonth(12);
  EXPECT_EQ("2025-01-15 01:02:03", value.ToString());
  value.SetDay(0);
  EXPECT_EQ("2024-12-31 01:02:03", value.ToString());
  value.SetYear(70);
  value.SetHours(0);
  value.SetMinutes(0);
  value.SetSeconds(-1);
  EXPECT_EQ("1970-12-30 23:59:59", value.ToString());
  EXPECT_EQ(42u, value.GetNanoseconds());

  CUtcDateTime before(1);
  // A setter may move a valid instant before the epoch: 00:00:01 with seconds set to -1 becomes
  // -1.
  before.SetSeconds(-1);
  EXPECT_EQ(-1, before.GetUnixTime());
}

TEST(CUtcDateTime, UtcOffsetCountsSummerTimeOnce) {
  {
    scoped_time_zone_t zone("CET-1");
    // The offset is in hours and counts the summer hour once. ToLocal moves the seconds by the
    // offset and keeps the nanoseconds. ToUtc subtracts its argument in hours, so 5.5 gives -19800
    // and -1.0 gives +3600.
    EXPECT_DOUBLE_EQ(1.0, CUtcDateTime::GetUtcOffset());
    EXPECT_EQ(kMay2020 + 3600, CUtcDateTime(kMay2020, 9).ToLocal().GetUnixTime());
    EXPECT_EQ(9u, CUtcDateTime(kMay2020, 9).ToLocal().GetNanoseconds());
  }
  {
    scoped_time_zone_t zone("CET-1CEST,0/0,J365/26");
    EXPECT_DOUBLE_EQ(2.0, CUtcDateTime::GetUtcOffset());
    EXPECT_EQ(kMay2020 + 7200, CUtcDateTime(kMay2020).ToLocal().GetUnixTime());
  }
  {
    scoped_time_zone_t zone("IST-5:30");
    EXPECT_DOUBLE_EQ(5.5, CUtcDateTime::GetUtcOffset());
  }
  EXPECT_EQ(kMay2020 - 19800, CUtcDateTime(kMay2020).ToUtc(5.5).GetUnixTime());
  EXPECT_EQ(kMay2020 + 3600, CUtcDateTime(kMay2020).ToUtc(-1.0).GetUnixTime());
}

TEST(CUtcDateTime, ToStringFormatsTheUtcReading) {
  // The default pattern prints year-month-day and hours:minutes:seconds of the UTC reading, and an
  // empty format throws. Under "IST-5:30", 10:20:30 UTC reads 15:50:30 locally.
  EXPECT_EQ("1970-01-01 00:00:01", CUtcDateTime(1).ToString());
  EXPECT_EQ("2020/05/01", CUtcDateTime(kMay2020).ToUtcString("%Y/%m/%d"));
  EXPECT_EQ("Can't convert DateTime to string with format [].",
            what_of([] { CUtcDateTime(1).ToString(""); }));
  scoped_time_zone_t zone("IST-5:30");
  EXPECT_EQ("2020-05-01 15:50:30", CUtcDateTime(kMay2020).ToLocalString(CUtcDateTime::kDefaultPattern));
}

TEST(CUtcDateTime, Iso8601ZoneSuffixes) {
  struct Case {
    std::string text;
    time_t seconds;
    bool warned;
  };
  // A zone suffix is subtracted to reach UTC: +02:00 gives -7200 and -05 gives +18000. Fractional
  // seconds are dropped. A one-digit hour offset is not understood, so a warning is logged and the
  // time is read as UTC.
  const Case cases[] = {
      {"2020-05-01T10:20:30", kMay2020, false},
      {"2020-05-01T10:20:30Z", kMay2020, false},
      {"2020-05-01T10:20:30+02:00", kMay2020 - 7200, false},
      {"2020-05-01T10:20:30+0200", kMay2020 - 7200, false},
      {"2020-05-01T10:20:30-05", kMay2020 + 18000, false},
      {"2020-05-01T10:20:30+05:30", kMay2020 - 19800, false},
      {"2020-05-01T10:20:30.123Z", kMay2020, false},
      {"2020-05-01T10:20:30+2:00", kMay2020, true},
  };
  for (const auto& c : cases) {
    log_lines_t lines;
    const CUtcDateTime value = CUtcDateTime::FromIso8601String(c.text);
    EXPECT_EQ(c.seconds, value.GetUnixTime()) << c.text;
    EXPECT_EQ(0u, value.GetNanoseconds()) << c.text;
    // lines is created anew for each case, so only warnings from this parse are examined.
    const std::vector<std::string> warnings = lines.With("Cannot get timezone");
    if (c.warned) {
      ASSERT_EQ(1u, warnings.size()) << c.text;
      EXPECT_EQ("         | WARN|Cannot get timezone from DateTime string: '" + c.text + "'", warnings[0]);
    } else {
      EXPECT_TRUE(warnings.empty()) << c.text;
    }
  }
}

TEST(CUtcDateTime, FromStringAndFormattedKinds) {
  // Kind 1 reads the "Fri, 01 May 2020 ... GMT" style and kind 0 reads ISO 8601; any other kind
  // throws.
  EXPECT_EQ(kMay2020, CUtcDateTime::FromFormattedString("Fri, 01 May 2020 10:20:30 GMT", 1).GetUnixTime());
  EXPECT_EQ(kMay2020, CUtcDateTime::FromFormattedString("2020-05-01T10:20:30Z", 0).GetUnixTime());
  EXPECT_EQ("CDateTime::fromString unknown format",
            what_of([] { CUtcDateTime::FromFormattedString("2020-05-01T10:20:30Z", 2); }));
  // Text that ends before the pattern does fails. Text left over after a full match is ignored, as
  // the "trailing" case shows.
  EXPECT_EQ("Unable to convert string [2020-05-01] with date format [%Y-%m-%dT%H:%M:%S] to DateTime.",
            what_of([] { CUtcDateTime::FromString("2020-05-01", "%Y-%m-%dT%H:%M:%S"); }));
  // Fields the pattern does not name stay 0: day 0 is the last day of the month before.
  EXPECT_EQ("2020-04-30 00:00:00", CUtcDateTime::FromString("2020-05", "%Y-%m").ToString());
  EXPECT_EQ(
      kMay2020,
      CUtcDateTime::FromString("2020-05-01 10:20:30 trailing", CUtcDateTime::kDefaultPattern).GetUnixTime());
}

// Returns a fresh in-memory device over a vector<char>, which the stream writes into and the test
// inspects.
boost::shared_ptr<io::mem_dev_tt<std::vector<char>>> device() {
  return boost::make_shared<io::mem_dev_tt<std::vector<char>>>();
}

TEST(CUtcDateTime, BinaryFormIsHostOrderSecondsThenNanoseconds) {
  const auto dev = device();
  io::binary_stream_tt stream(dev);
  // Version 1 writes the 8 seconds bytes, then the 4 nanosecond bytes, each in host order; the
  // expected bytes assume a little-endian host. The later version 0 write adds 8 bytes, for 20 in
  // all, so version 0 holds only seconds.
  const CUtcDateTime value(0x0102030405060708LL, 0x0A0B0C0Du);
  value.Serialize(stream, 1);
  const std::vector<char> expected_v1 = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
                                         0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A};
  EXPECT_EQ(expected_v1, *dev->get_buffer());
  value.Serialize(stream, 0);
  EXPECT_EQ(20u, dev->get_buffer()->size());

  dev->seek(0);
  CUtcDateTime read;
  read.DeSerialize(stream, 1);
  EXPECT_EQ(0x0A0B0C0Du, read.GetNanoseconds());
  EXPECT_EQ(value.ToFileTime(), read.ToFileTime());
  // The static overload reads the version 0 form, so nanoseconds come back 0, and the FILETIME
  // value falls short by the lost nanoseconds divided by 100.
  const CUtcDateTime v0 = CUtcDateTime::DeSerialize(stream);
  EXPECT_EQ(0u, v0.GetNanoseconds());
  EXPECT_EQ(value.ToFileTime() - 0x0A0B0C0Du / 100, v0.ToFileTime());
}

TEST(CUtcDateTime, ShortReadKeepsTheSecondsAlreadyRead) {
  const auto dev = device();
  io::binary_stream_tt stream(dev);
  // Only the 8-byte version 0 form is written, so reading it as version 1 runs out before the
  // nanoseconds. The seconds already read are stored, while the old 77 nanoseconds remain.
  CUtcDateTime(kMay2020, 0).Serialize(stream, 0);
  dev->seek(0);
  CUtcDateTime read(1, 77);
  EXPECT_EQ(
      "Failed to retrieve value from the binary stream: received less bytes (0) than expected (4).\n"
      "CDateTime::DeSerialize: Can't deserialize data.",
      what_of([&] { read.DeSerialize(stream, 1); }));
  EXPECT_EQ(kMay2020, read.GetUnixTime());
  EXPECT_EQ(77u, read.GetNanoseconds());
}

}  // namespace
