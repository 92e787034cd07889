/*
 * Tests CDateTime: calendar setters and getters, validity, comparison, the file time, SYSTEMTIME
 * and timespec forms, arithmetic with nanosecond carry, UTC and local conversion under fixed time
 * zones, text formatting and parsing, and the versioned binary form. Time zones are set per test
 * through scoped_time_zone_t for the test's scope. Refusals are checked by the exact text what_of
 * returns, including each "--tr:" trace line.
 */
#include "text/date_time.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <string>
#include <vector>

#include "base/byte_array.h"
#include "exc/exc_base.h"
#include "io/binary_stream.h"
#include "io/mem_dev.h"
#include "support/log_lines.h"
#include "support/time_zone.h"
#include "support/what_of.h"
#include "text/time_span.h"

namespace {

// Month and weekday names are the C locale's in every test.
class CDateTimeTest : public ::testing::Test {
 protected:
  // Both the C library locale and the C++ global locale are reset, since formatting and parsing
  // may go through either.
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
  }
};

// A zone whose summer rule covers the whole year, so the offset is two hours at any date, as the
// first summer-time test expects.
const char kSummerAllYear[] = "CET-1CEST,0/0,J365/25";
// A half-hour zone: five hours thirty minutes, which is 19800 seconds.
const char kIndia[] = "IST-5:30";

// SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, milliseconds. Day of
// week and milliseconds are left at 0.
CDateTime at(uint16_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes, uint16_t seconds,
             bool utc = true) {
  return CDateTime(SYSTEMTIME{year, month, 0, day, hours, minutes, seconds, 0}, utc);
}

// Full date and time to the second, without fraction or zone, used to compare readings.
std::string text(const CDateTime& value) { return value.ToString("%Y-%m-%dT%H:%M:%S"); }

using bytes_t = cnt::array_t<char>;

// A binary stream over a shared in-memory byte buffer. buffer is declared before stream, so it is
// built first and can be handed to the device.
struct memory_stream_t {
  memory_stream_t()
      : buffer(boost::make_shared<bytes_t>()), stream(boost::make_shared<io::mem_dev_tt<bytes_t>>(buffer)) {}
  explicit memory_stream_t(const std::vector<unsigned char>& bytes)
      : buffer(boost::make_shared<bytes_t>()), stream(boost::make_shared<io::mem_dev_tt<bytes_t>>(buffer)) {
    // Filling the buffer after the stream exists still feeds the stream, since both share the same
    // buffer.
    buffer->assign(bytes.begin(), bytes.end());
  }
  std::vector<unsigned char> bytes() const {
    return std::vector<unsigned char>(buffer->begin(), buffer->end());
  }

  boost::shared_ptr<bytes_t> buffer;
  io::binary_stream_tt stream;
};

// ---- value and calendar

TEST_F(CDateTimeTest, SettersMoveTheCalendarReading) {
  // Setting February on the 31st overflows February 2021's 28 days and lands on March 3.
  CDateTime value = at(2021, 3, 31, 10, 0, 0);
  value.SetMonth(2);
  EXPECT_EQ("2021-03-03T10:00:00", text(value));

  CDateTime april = at(2021, 4, 10, 8, 0, 0);
  // April has 30 days, so day 31 becomes May 1.
  april.SetDay(31);
  EXPECT_EQ("2021-05-01T08:00:00", text(april));

  CDateTime minute = at(2021, 4, 10, 8, 30, 15);
  // Seconds 60 is accepted and rolls into the next minute.
  minute.SetSeconds(60);
  EXPECT_EQ("2021-04-10T08:31:00", text(minute));

  // The constructor takes seconds, nanoseconds and the UTC flag. SetDate and SetTime keep the
  // local flag and the nanoseconds.
  CDateTime local(at(2020, 5, 15, 1, 2, 3).GetUnixTime(), 123, false);
  local.SetDate(2024, 2, 29);
  local.SetTime(23, 59, 58);
  EXPECT_EQ("2024-02-29T23:59:58", text(local));
  EXPECT_TRUE(local.IsLocal());
  EXPECT_EQ(123u, local.GetNanoseconds());

  uint64_t year = 0;
  uint8_t month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  local.GetDate(year, month, day);
  local.GetTime(hours, minutes, seconds);
  EXPECT_EQ((std::vector<int>{2024, 2, 29, 23, 59, 58}),
            (std::vector<int>{int(year), month, day, hours, minutes, seconds}));
  // GetMonthIndex counts from 0, so February is 1.
  EXPECT_EQ(1, local.GetMonthIndex());
}

// Years past 2106 are set and read back, up to the largest 32-bit signed year.
TEST_F(CDateTimeTest, YearsBeyond2106RoundTrip) {
  CDateTime value = at(2020, 6, 15, 12, 0, 0);
  value.SetYear(2200);
  EXPECT_EQ(2200, value.GetYear());
  EXPECT_EQ("2200-06-15T12:00:00", text(value));

  value.SetYear(2147483647);
  EXPECT_EQ(2147483647, value.GetYear());
  EXPECT_EQ(6, value.GetMonth());
  EXPECT_EQ(15, value.GetDay());
}

TEST_F(CDateTimeTest, RefusedSettersLeaveTheValueUnchanged) {
  struct Case {
    const char* name;
    std::function<void(CDateTime&)> set;
    std::string what;
  };
  const std::string stack = "\n--tr:Stack:";
  // Year 1969 is below the setter's minimum. A year of 3000000000 first fails a cast to int, which
  // adds a stack trace line. SetDate and SetTime name the bad field, then add their own trace
  // line.
  const Case cases[] = {
      {"year 1969", [](CDateTime& v) { v.SetYear(1969); },
       "Incorrect value of Year: [1969]. Maximum possible value: [292277026596].\n"
       "--tr:CDateTime: Failed to set year: [1969]."},
      {"year 3000000000", [](CDateTime& v) { v.SetYear(3000000000ULL); },
       "Unable to cast value from [m] to [i]. Value: [3000000000]" + stack +
           "\n--tr:CDateTime: Failed to set year: [3000000000]."},
      {"month 13", [](CDateTime& v) { v.SetMonth(13); },
       "Incorrect value of Month: [13].\n--tr:CDateTime: Failed to set month: [13]."},
      {"day 0", [](CDateTime& v) { v.SetDay(0); },
       "Incorrect value of Day: [0].\n--tr:CDateTime: Failed to set day: [0]."},
      {"hours 24", [](CDateTime& v) { v.SetHours(24); },
       "Incorrect value of Hours: [24].\n--tr:CDateTime: Failed to set hours: [24]."},
      {"minutes 60", [](CDateTime& v) { v.SetMinutes(60); },
       "Incorrect value of Minutes: [60].\n--tr:CDateTime: Failed to set minutes: [60]."},
      {"seconds 61", [](CDateTime& v) { v.SetSeconds(61); },
       "Incorrect value of Seconds: [61].\n--tr:CDateTime: Failed to set seconds: [61]."},
      {"date with day 32", [](CDateTime& v) { v.SetDate(2022, 1, 32); },
       "Incorrect value of Day: [32].\n--tr:CDateTime: Failed to set date."},
      {"time with minutes 99", [](CDateTime& v) { v.SetTime(1, 99, 0); },
       "Incorrect value of Minutes: [99].\n--tr:CDateTime: Failed to set time."},
      {"nanoseconds", [](CDateTime& v) { v.SetNanoseconds(1000000000); },
       "Unable to set nanoseconds due to a limit violation. Nanoseconds: [1000000000]\n"
       "--tr:CDateTime: Failed to set nanoseconds: [1000000000]."},
  };
  for (const Case& c : cases) {
    // A fresh value for every case, so only the refused call can have touched it.
    CDateTime value(at(2020, 5, 15, 10, 20, 30).GetUnixTime(), 7, true);
    EXPECT_EQ(c.what, what_of([&] { c.set(value); })) << c.name;
    EXPECT_EQ("2020-05-15T10:20:30", text(value)) << c.name;
    EXPECT_EQ(7u, value.GetNanoseconds()) << c.name;
  }
}

TEST_F(CDateTimeTest, ValidityAndEffectiveSeconds) {
  const CDateTime empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(0, empty.GetUnixTime());
  EXPECT_EQ(0, empty.ToTimespec().tv_sec);

  // 1899-12-31T23:59:59 has a calendar but counts as 0.
  const CDateTime before1900(-2208988801, true);
  EXPECT_FALSE(before1900.IsValid());
  EXPECT_EQ(1899, before1900.GetYear());
  EXPECT_EQ(0, before1900.GetUnixTime());
  EXPECT_TRUE(before1900 == empty);
  const SYSTEMTIME zero = before1900.ToSystemTime();
  EXPECT_EQ(0, zero.wYear + zero.wMonth + zero.wDay + zero.wHour + zero.wMinute + zero.wSecond);

  // One second after the epoch is valid, even when flagged local.
  const CDateTime valid(1, 5, false);
  EXPECT_TRUE(valid.IsValid());
  EXPECT_EQ(1, valid.ToTimespec().tv_sec);
  EXPECT_EQ(5, valid.ToTimespec().tv_nsec);
}

// Comparison uses seconds, then nanoseconds when the seconds are equal, and ignores the UTC flag.
TEST_F(CDateTimeTest, ComparisonIgnoresTheFlag) {
  EXPECT_TRUE(CDateTime(1000, 5, false) == CDateTime(1000, 5, true));
  EXPECT_TRUE(CDateTime(1000, 5, true) < CDateTime(1000, 6, false));
  EXPECT_TRUE(CDateTime(999, 999999999, true) < CDateTime(1000, 0, true));
  EXPECT_TRUE(CDateTime(1001, 0, true) > CDateTime(1000, 999999999, true));
  EXPECT_TRUE(CDateTime(1000, true) >= CDateTime(1000, false));
  EXPECT_TRUE(CDateTime(1000, true) <= CDateTime(1000, false));
  EXPECT_TRUE(CDateTime(1000, true) != CDateTime(1001, true));
}

TEST_F(CDateTimeTest, ConstructorsRefuseOutOfRangeParts) {
  EXPECT_EQ(
      "Unable to create CDateTime object: nanoseconds limit exceeded. Time: [5], nanoseconds: "
      "[1000000000]",
      what_of([] { CDateTime(5, 1000000000u, true); }));
  // A timespec with 1e9 nanoseconds is refused like the constructor.
  timespec spec = {7, 1000000000};
  EXPECT_EQ(
      "Unable to create CDateTime object: nanoseconds limit exceeded. Time: [7], nanoseconds: "
      "[1000000000]",
      what_of([&] { CDateTime::FromTimespec(spec); }));
  // A negative tv_nsec fails the cast from long to unsigned int before any range check.
  spec.tv_nsec = -1;
  EXPECT_EQ("Unable to cast value from [l] to [j]. Value: [-1]\n--tr:Stack:",
            what_of([&] { CDateTime::FromTimespec(spec); }));
  // One thousand milliseconds is refused, and the message shows the seconds the record gives:
  // 2020-05-01T10:00:00 UTC is 1588327200.
  const SYSTEMTIME record{2020, 5, 0, 1, 10, 0, 0, 1000};
  EXPECT_EQ(
      "Unable to create CDateTime object: milliseconds limit exceeded. Time: [1588327200], "
      "milliseconds: [1000]",
      what_of([&] { CDateTime::FromSystemTime(record); }));
}

TEST_F(CDateTimeTest, ExchangeForms) {
  // This file time reads as the epoch, as the equality with CDateTime() shows. Each tick is 100
  // ns, so one more tick gives 100 ns, and 10000000 ticks make one second.
  const CDateTime epoch = CDateTime::FromFileTime(116444736000000000ULL);
  EXPECT_EQ(CDateTime(), epoch);
  EXPECT_TRUE(epoch.IsUtc());
  EXPECT_EQ(0u, epoch.GetNanoseconds());
  EXPECT_EQ(100u, CDateTime::FromFileTime(116444736000000001ULL).GetNanoseconds());
  EXPECT_EQ(116444736000000000ULL, CDateTime().ToFileTime());
  EXPECT_EQ(1, CDateTime::FileTimeToUnixTime(116444736010000000ULL));

  const CDateTime value(at(2020, 5, 1, 10, 20, 30).GetUnixTime(), 123456789, false);
  EXPECT_EQ(value.GetUnixTime(), CDateTime::FromFileTime(value.ToFileTime()).GetUnixTime());
  // File time keeps only 100 ns steps, so 123456789 ns comes back as 123456700.
  EXPECT_EQ(123456700u, CDateTime::FromFileTime(value.ToFileTime()).GetNanoseconds());

  // SYSTEMTIME keeps milliseconds only (123), and its day-of-week field comes out 0 here.
  const SYSTEMTIME record = value.ToSystemTime();
  EXPECT_EQ((std::vector<int>{2020, 5, 0, 1, 10, 20, 30, 123}),
            (std::vector<int>{record.wYear, record.wMonth, record.wDayOfWeek, record.wDay, record.wHour,
                              record.wMinute, record.wSecond, record.wMilliseconds}));
  // Reading a SYSTEMTIME gives a UTC value with whole milliseconds as nanoseconds.
  const CDateTime back = CDateTime::FromSystemTime(record);
  EXPECT_TRUE(back.IsUtc());
  EXPECT_EQ("2020-05-01T10:20:30", text(back));
  EXPECT_EQ(123000000u, back.GetNanoseconds());

  EXPECT_EQ("2038-01-19T00:00:00", text(CDateTime::MaxValue(false, true)));
  EXPECT_TRUE(CDateTime::MaxValue(false, true).IsLocal());
  EXPECT_EQ(2147483647, CDateTime::MaxUnixTime(false));
}

TEST_F(CDateTimeTest, ArithmeticCarriesNanosecondsAndGivesUtc) {
  // Adding two values carries nanoseconds: 10.999999999 plus 5.000000001 is 16.0. Subtracting
  // borrows: 10.0 minus 5.000000001 is 4.999999999. Both results are UTC whatever the operands'
  // flags.
  const CDateTime sum = CDateTime(10, 999999999, false) + CDateTime(5, 1, false);
  EXPECT_EQ(16, sum.GetUnixTime());
  EXPECT_EQ(0u, sum.GetNanoseconds());
  EXPECT_TRUE(sum.IsUtc());

  const CDateTime difference = CDateTime(10, 0, false) - CDateTime(5, 1, false);
  EXPECT_EQ(4, difference.GetUnixTime());
  EXPECT_EQ(999999999u, difference.GetNanoseconds());
  EXPECT_TRUE(difference.IsUtc());

  const CDateTime local(1000, 5, false);
  // Shifting by a TimeSpan keeps the local flag and the nanoseconds: 1000 plus 3600 seconds is
  // 4600.
  const CDateTime later = local + TimeSpan::FromHours(1);
  EXPECT_EQ(4600, later.GetUnixTime());
  EXPECT_EQ(5u, later.GetNanoseconds());
  EXPECT_TRUE(later.IsLocal());
  EXPECT_EQ(400, (local - TimeSpan(600)).GetUnixTime());
}

// Nanoseconds read unchecked from a stored record never overflow 32 bits in a sum: they meet the
// constructor's refusal.
TEST_F(CDateTimeTest, StoredOversizedNanosecondsAreRefusedInArithmetic) {
  // A version-1 record: flag 1, seconds 10, then nanoseconds 0xffffffff, which reading does not
  // range-check.
  memory_stream_t input({1, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff});
  CDateTime stored;
  stored.DeSerialize(input.stream, 1);
  EXPECT_EQ(4294967295u, stored.GetNanoseconds());
  // Seconds 20 plus nanoseconds 8589934590 carries one second, giving 21 and 7589934590. That is
  // still 1e9 or more, so the constructor refuses it.
  EXPECT_EQ(
      "Unable to create CDateTime object: nanoseconds limit exceeded. Time: [21], nanoseconds: "
      "[7589934590]",
      what_of([&] { stored + stored; }));
  // 10 minus 10 seconds with 0 minus 4294967295 ns borrows one second, giving -1 and -3294967295,
  // which is refused in the same way.
  EXPECT_EQ(
      "Unable to create CDateTime object: nanoseconds limit exceeded. Time: [-1], nanoseconds: "
      "[-3294967295]",
      what_of([&] { CDateTime(10, true) - stored; }));
}

TEST_F(CDateTimeTest, ShiftBeyondTheSecondsRangeIsRefused) {
  // A shift that would overflow 64-bit seconds is refused, not wrapped.
  EXPECT_EQ(
      "Unable to shift CDateTime by TimeSpan: seconds out of range. Time: [1000], span: "
      "[9223372036854775807]",
      what_of([] { CDateTime(1000, true) + TimeSpan(INT64_MAX); }));
}

// ---- local time and UTC

TEST_F(CDateTimeTest, SummerTimeIsPartOfTheOffset) {
  // The offset comes both as hours in a double and as whole seconds.
  scoped_time_zone_t zone(kSummerAllYear);
  EXPECT_DOUBLE_EQ(2.0, CDateTime::GetUtcOffset());
  EXPECT_EQ(7200, CDateTime::GetUtcOffsetSeconds());

  // Local 12:00 is 10:00 UTC at +2 hours, and ToLocal restores 12:00. The string forms convert
  // before formatting.
  const CDateTime local = at(2021, 7, 1, 12, 0, 0, false);
  const CDateTime utc = local.ToUtc();
  EXPECT_TRUE(utc.IsUtc());
  EXPECT_EQ("2021-07-01T10:00:00", text(utc));
  const CDateTime back = utc.ToLocal();
  EXPECT_TRUE(back.IsLocal());
  EXPECT_EQ("2021-07-01T12:00:00", text(back));
  EXPECT_EQ("2021-07-01T10:00:00", local.ToUtcString("%Y-%m-%dT%H:%M:%S"));
  EXPECT_EQ("2021-07-01T12:00:00", utc.ToLocalString("%Y-%m-%dT%H:%M:%S"));
}

TEST_F(CDateTimeTest, HalfHourZoneSplitsIntoHoursAndSeconds) {
  scoped_time_zone_t zone(kIndia);
  int32_t hours = 0;
  int32_t seconds = 0;
  // The 5:30 offset splits into whole hours and the remaining 1800 seconds; the overload given a
  // time yields the offset at that time.
  CDateTime::GetUtcOffset(hours, seconds);
  EXPECT_EQ(5, hours);
  EXPECT_EQ(1800, seconds);
  EXPECT_EQ(19800, CDateTime::GetUtcOffsetSeconds(1000000));
}

TEST_F(CDateTimeTest, ConversionsOfTheEmptyValueAndOfTheWantedForm) {
  scoped_time_zone_t zone("CET-1");
  // The empty UTC value converts to 01:00 local and becomes valid. The empty local value converts
  // to UTC by subtracting the hour, giving -3600.
  EXPECT_EQ("1970-01-01T01:00:00", text(CDateTime(true).ToLocal()));
  EXPECT_TRUE(CDateTime(true).ToLocal().IsValid());
  EXPECT_EQ(-3600, CDateTime(false).ToUtc().GetUnixTime());

  const CDateTime local = at(2020, 1, 1, 10, 0, 0, false);
  // An explicit offset shifts a local value by 2 hours, leaves a UTC value unchanged, and ToLocal
  // leaves a local value unchanged.
  EXPECT_EQ("2020-01-01T08:00:00", text(local.ToUtc(2.0)));
  const CDateTime utc = at(2020, 1, 1, 10, 0, 0, true);
  EXPECT_EQ("2020-01-01T10:00:00", text(utc.ToUtc(2.0)));
  EXPECT_EQ("2020-01-01T10:00:00", text(local.ToLocal()));
}

// The last second the UTC breakdown can express has no local reading east of UTC.
TEST_F(CDateTimeTest, FailedLocalBreakdownIsAnErrnoException) {
  scoped_time_zone_t zone("CET-1");
  const time_t last = 67768036191676799LL;  // 2147485547-12-31T23:59:59
  ASSERT_EQ(2147485547, CDateTime(last, true).GetYear());
  const std::string local_failure =
      "Value too large for defined data type\nFailed to convert UNIX time to local struct tm";
  // An hour east of UTC the local breakdown runs past what struct tm can hold, so the offset
  // lookup and ToLocal fail with the errno text and then their trace line.
  EXPECT_EQ(local_failure + "\n--tr:CDateTime: Failed to get UTC offset.",
            what_of([&] { CDateTime::GetUtcOffset(last); }));
  EXPECT_EQ(local_failure + "\n--tr:CDateTime: Failed to convert from UTC to Local time.",
            what_of([&] { CDateTime(last, true).ToLocal(); }));
  // One second later even the UTC breakdown fails, so GetYear fails too.
  EXPECT_EQ(
      "Value too large for defined data type\nFailed to convert UNIX time to struct tm\n"
      "--tr:CDateTime: Failed to get year.",
      what_of([&] { CDateTime(last + 1, true).GetYear(); }));
}

TEST_F(CDateTimeTest, CurrentTimeIsWholeSecondsInBothForms) {
  scoped_time_zone_t zone("CET-1");
  const CDateTime utc = CDateTime::GetCurrentUtcTime();
  const CDateTime local = CDateTime::GetCurrentLocalTime();
  EXPECT_TRUE(utc.IsUtc());
  EXPECT_TRUE(local.IsLocal());
  EXPECT_EQ(0u, local.GetNanoseconds());
  // The two calls can straddle a second boundary, hence the 2-second tolerance around the one-hour
  // offset.
  EXPECT_NEAR(3600, local.GetUnixTime() - utc.GetUnixTime(), 2);
}

// ---- text forms

TEST_F(CDateTimeTest, FormatsWithPatterns) {
  const CDateTime value(at(2020, 5, 1, 10, 20, 30).GetUnixTime(), 123456789, true);
  // The default pattern is "%Y-%m-%d %H:%M:%S"; a wide pattern gives wide text.
  EXPECT_EQ("2020-05-01 10:20:30", value.ToString());
  EXPECT_EQ(L"01/05/2020", value.ToString(std::wstring(L"%d/%m/%Y")));
  EXPECT_EQ("Fri, 01 May 2020", value.ToString("%a, %d %b %Y"));
  // An empty pattern and a 300-character pattern are both refused, with the pattern quoted in the
  // message.
  EXPECT_EQ("Failed to convert CDateTime to string with format [].", what_of([&] { value.ToString(""); }));
  const std::string long_pattern(300, 'x');
  EXPECT_EQ("Failed to convert CDateTime to string with format [" + long_pattern + "].",
            what_of([&] { value.ToString(long_pattern); }));
}

TEST_F(CDateTimeTest, RoundTripText) {
  const int64_t seconds = at(2020, 5, 1, 10, 20, 30).GetUnixTime();
  struct Case {
    CDateTime value;
    std::string expected;
  };
  // Valid values get a "G" prefix and seven fraction digits, truncated rather than rounded:
  // 999999999 ns prints .9999999 and 5 ns prints .0000000. The empty value prints "N" with
  // 0001-01-01.
  const Case cases[] = {
      {CDateTime(seconds, 123456789, true), "G 2020-05-01T10:20:30.1234567"},
      {CDateTime(seconds, 5, true), "G 2020-05-01T10:20:30.0000000"},
      {CDateTime(seconds, 999999999, true), "G 2020-05-01T10:20:30.9999999"},
      {CDateTime(true), "N 0001-01-01T00:00:00.0000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, c.value.ToRoundTripString());
  }
  scoped_time_zone_t zone(kSummerAllYear);
  // A local value is converted to UTC before printing, so 10:20 at +2 hours prints 08:20.
  EXPECT_EQ("G 2020-05-01T08:20:30.0000000", CDateTime(seconds, 0, false).ToRoundTripString());
}

TEST_F(CDateTimeTest, ParsesWithPatterns) {
  struct Case {
    std::string text;
    std::string pattern;
    std::string expected;
  };
  // Parsing stops where the pattern ends, so trailing words are ignored. Fields the pattern lacks
  // become zero, and month names are read.
  const Case cases[] = {
      {"2020-05-01 10:00:00 and further words", "%Y-%m-%d %H:%M:%S", "2020-05-01T10:00:00"},
      {"2020-05-01", "%Y-%m-%d", "2020-05-01T00:00:00"},
      {"May 22 2026", "%b %d %Y", "2026-05-22T00:00:00"},
  };
  for (const Case& c : cases) {
    // The false argument yields local values, and parsing never sets nanoseconds.
    const CDateTime value = CDateTime::FromString(c.text, c.pattern, false);
    EXPECT_EQ(c.expected, text(value)) << c.text;
    EXPECT_TRUE(value.IsLocal());
    EXPECT_EQ(0u, value.GetNanoseconds());
  }
  EXPECT_EQ("2020-05-01T10:00:00", text(CDateTime::FromString(std::wstring(L"2020-05-01 10:00"),
                                                              std::wstring(L"%Y-%m-%d %H:%M"), true)));
}

TEST_F(CDateTimeTest, UnparsableTextIsRefusedWithTheTextAndThePattern) {
  // Month 13 and non-date text are refused, quoting both text and pattern. The wide overload words
  // its refusal differently, and the ISO 8601 reader adds its own trace line over the pattern
  // %Y-%m-%dT%H:%M:%S.
  EXPECT_EQ(
      "Failed to convert string [2020-13-01] with date format [%Y-%m-%d] to CDateTime.\n"
      "--tr:CDateTime: Failed to convert from string [2020-13-01].",
      what_of([] { CDateTime::FromString("2020-13-01", "%Y-%m-%d", true); }));
  EXPECT_EQ(
      "Failed to convert string [not-a-date-time] with date format [%Y-%m-%d] to CDateTime.\n"
      "--tr:CDateTime: Failed to convert from string [not-a-date-time].",
      what_of([] { CDateTime::FromString("not-a-date-time", "%Y-%m-%d", true); }));
  EXPECT_EQ(
      "Unable to convert string [x2020] with date format [%Y-%m-%d] to CDateTime.\n"
      "--tr:CDateTime: Failed to convert from wide string [x2020].",
      what_of([] { CDateTime::FromString(std::wstring(L"x2020"), std::wstring(L"%Y-%m-%d"), true); }));
  EXPECT_EQ(
      "Failed to convert string [tomorrow] with date format [%Y-%m-%dT%H:%M:%S] to CDateTime.\n"
      "--tr:CDateTime: Failed to convert from string [tomorrow].\n"
      "--tr:CDateTime: Failed to convert from ISO 8601 string [tomorrow].",
      what_of([] { CDateTime::FromIso8601String("tomorrow", true); }));
}

TEST_F(CDateTimeTest, Iso8601ZonesGiveTheUtcReading) {
  struct Case {
    std::string zone;
    std::string expected;
  };
  // A zone suffix is subtracted to reach UTC: +02:00 gives 08:00, -0530 gives 15:30, +05 gives
  // 05:00. Z, no suffix, a fraction before Z and an unreadable offset leave 10:00.
  const Case cases[] = {
      {"+02:00", "2020-01-01T08:00:00"}, {"-0530", "2020-01-01T15:30:00"}, {"+05", "2020-01-01T05:00:00"},
      {"Z", "2020-01-01T10:00:00"},      {"", "2020-01-01T10:00:00"},      {".5Z", "2020-01-01T10:00:00"},
      {"+0x:00", "2020-01-01T10:00:00"},
  };
  for (const Case& c : cases) {
    const CDateTime value = CDateTime::FromIso8601String("2020-01-01T10:00:00" + c.zone, false);
    EXPECT_EQ(c.expected, text(value)) << c.zone;
    // The value carries the requested local flag even though a zone offset was applied.
    EXPECT_TRUE(value.IsLocal()) << c.zone;
  }
}

TEST_F(CDateTimeTest, UnreadableIsoZoneIsOnlyWarnedAbout) {
  // log_lines_t captures the log lines written while it lives; With keeps only those containing
  // the given text.
  log_lines_t log;
  CDateTime::FromIso8601String("2020-01-01T10:00:00+0x:00", true);
  EXPECT_EQ((std::vector<std::string>{"         | WARN|Cannot get timezone from DateTime string: "
                                      "'2020-01-01T10:00:00+0x:00'"}),
            log.With("Cannot get timezone"));
}

TEST_F(CDateTimeTest, FormattedKinds) {
  // Kind 1 reads the weekday-first form ending in GMT as it stands. Kind 0 reads ISO 8601 and
  // applies the offset. Kind 2 is refused.
  EXPECT_EQ("2020-05-01T10:00:00",
            text(CDateTime::FromFormattedString("Fri, 01 May 2020 10:00:00 GMT", 1, true)));
  EXPECT_EQ("2020-05-01T08:00:00",
            text(CDateTime::FromFormattedString("2020-05-01T10:00:00+02:00", 0, true)));
  EXPECT_EQ("Unknown format: [2]\n--tr:CDateTime: Failed to convert from formatted string [x]",
            what_of([] { CDateTime::FromFormattedString("x", 2, true); }));
}

// ---- binary form

TEST_F(CDateTimeTest, BinaryFormByVersion) {
  const int64_t seconds = 0x0000000501020304LL;  // in the year 2651
  const CDateTime value(seconds, 0x0A0B0C0D, true);
  memory_stream_t v1;
  // Version 1 writes a 4-byte flag (1 for UTC), 8-byte seconds and 4-byte nanoseconds, least
  // significant byte first.
  value.Serialize(v1.stream, 1);
  EXPECT_EQ((std::vector<unsigned char>{1, 0, 0, 0, 4, 3, 2, 1, 5, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A}),
            v1.bytes());

  // Versions 0 and 2 stop after the seconds, and a local value writes flag 0.
  for (int32_t version : {0, 2}) {
    memory_stream_t out;
    CDateTime(seconds, 0x0A0B0C0D, false).Serialize(out.stream, version);
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0, 4, 3, 2, 1, 5, 0, 0, 0}), out.bytes()) << version;
  }

  memory_stream_t back(v1.bytes());
  CDateTime read(false);
  // Reading takes the flag from the stream, overriding the local flag the value was built with.
  read.DeSerialize(back.stream, 1);
  EXPECT_EQ(value, read);
  EXPECT_TRUE(read.IsUtc());

  memory_stream_t v2(v1.bytes());
  CDateTime withoutNanoseconds(5, 9, false);
  // Version 2 reads only flag and seconds, sets nanoseconds to 0, and leaves the trailing 4 bytes
  // unread.
  withoutNanoseconds.DeSerialize(v2.stream, 2);
  EXPECT_EQ(0u, withoutNanoseconds.GetNanoseconds());
  EXPECT_EQ(seconds, withoutNanoseconds.GetUnixTime());
}

TEST_F(CDateTimeTest, AnyNonZeroStoredFlagReadsAsUtc) {
  // The stored flag is 7, and any nonzero flag reads as UTC.
  memory_stream_t input({7, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0});
  const CDateTime value = CDateTime::DeSerialize(input.stream);
  EXPECT_TRUE(value.IsUtc());
  EXPECT_EQ(10, value.GetUnixTime());
}

TEST_F(CDateTimeTest, ShortStreamFailsAndKeepsTheFieldsRead) {
  // Two bytes short of a version-1 record. Flag 0 and seconds 10 are stored before the read fails,
  // so nanoseconds keep their old 5.
  memory_stream_t input({0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 1, 2});
  CDateTime value(99, 5, true);
  EXPECT_EQ(
      "Failed to retrieve value from the binary stream: received less bytes (2) than expected (4).\n"
      "--tr:CDateTime: Failed to deserialize.",
      what_of([&] { value.DeSerialize(input.stream, 1); }));
  EXPECT_TRUE(value.IsLocal());
  EXPECT_EQ(10, value.GetUnixTime());
  EXPECT_EQ(5u, value.GetNanoseconds());
}

}  // namespace
