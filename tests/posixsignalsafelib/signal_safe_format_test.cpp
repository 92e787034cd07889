/*
 * Checks the fixed-buffer formatters for integers, UTC time stamps and signal names. Results are
 * built in caller buffers of the sizes these tests use: 128 bytes for FormatDecimal, 256 for
 * FormatInteger and kUtcTimestampBufferSize for time stamps. Padding that would not fit is cut
 * rather than written past the end.
 */
#include "posixsignalsafelib/signal_safe_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

namespace posixsignalsafelib {
namespace {

TEST(SignalSafeFormat, DecimalTable) {
  struct Case {
    int value;
    int minDigits;
    std::string expected;
  };
  // minDigits is the count of digits to pad to with leading zeros; zero or a negative value means
  // no padding. The minimum is capped so that 127 characters plus the NUL fill 128 bytes: 7 with
  // 127 or with 500 gives 126 zeros and then 7.
  const Case cases[] = {
      {0, 0, "0"},
      {0, 3, "000"},
      {-5, 3, "-005"},
      {42, 1, "42"},
      {42, -4, "42"},
      {INT_MIN, 0, "-2147483648"},
      {INT_MAX, 0, "2147483647"},
      {7, 127, std::string(126, '0') + "7"},
      {7, 500, std::string(126, '0') + "7"},
  };
  for (const Case& c : cases) {
    char buffer[128];
    EXPECT_EQ(FormatDecimal(c.value, buffer, c.minDigits), c.expected) << c.value << " min " << c.minDigits;
  }
}

// Filler bytes on both sides of the buffer must stay 'G'; any change would show a write before its
// start or past its end.
TEST(SignalSafeFormat, NegativeNumberWithHugeMinimumStaysInsideTheBuffer) {
  // Guards around the buffer show a write before its start or past its end.
  struct {
    char before[16];
    char buffer[128];
    char after[16];
  } guarded;
  memset(&guarded, 'G', sizeof(guarded));
  // The sign counts toward the 127-character cap, so -1 with 500 gives "-", 125 zeros and "1".
  const std::string text = FormatDecimal(-1, guarded.buffer, 500);
  EXPECT_EQ(text, "-" + std::string(125, '0') + "1");
  EXPECT_EQ(std::string(guarded.before, 16), std::string(16, 'G'));
  EXPECT_EQ(std::string(guarded.after, 16), std::string(16, 'G'));

  struct {
    char before[16];
    char buffer[256];
    char after[16];
  } guardedWide;
  memset(&guardedWide, 'G', sizeof(guardedWide));
  // FormatInteger's cap is 255 characters for its 256-byte buffer: "-", 253 zeros and "1".
  EXPECT_EQ(std::string(FormatInteger(-1, guardedWide.buffer, 1000, 2)), "-" + std::string(253, '0') + "1");
  EXPECT_EQ(std::string(guardedWide.before, 16), std::string(16, 'G'));
  EXPECT_EQ(std::string(guardedWide.after, 16), std::string(16, 'G'));
}

TEST(SignalSafeFormat, IntegerInOtherBases) {
  struct Case {
    int value;
    int minDigits;
    int base;
    std::string expected;
  };
  // Bases from 2 to 16 use lowercase digits. INT_MIN in base 16 shows its full magnitude,
  // 80000000, after the sign, and zero padded to 300 digits is cut to 255 zeros.
  const Case cases[] = {
      {255, 0, 16, "ff"},
      {255, 4, 16, "00ff"},
      {-255, 0, 16, "-ff"},
      {5, 0, 2, "101"},
      {INT_MIN, 0, 16, "-80000000"},
      {1234, 0, 10, "1234"},
      {0, 300, 10, std::string(255, '0')},
  };
  for (const Case& c : cases) {
    char buffer[256];
    EXPECT_EQ(FormatInteger(c.value, buffer, c.minDigits, c.base), c.expected)
        << c.value << " base " << c.base;
  }
}

TEST(SignalSafeFormat, IntegerRefusesBadBaseOrBuffer) {
  char buffer[256];
  const std::string error = "error: cannot convert integer to string";
  // Bases 1 and 17 lie outside 2 to 16. These, a null buffer and base 0 for the unsigned form all
  // return this fixed message instead of digits.
  EXPECT_EQ(FormatInteger(10, buffer, 0, 1), error);
  EXPECT_EQ(FormatInteger(10, buffer, 0, 17), error);
  EXPECT_EQ(FormatInteger(10, nullptr, 0, 10), error);
  EXPECT_EQ(FormatUnsignedInteger(10, buffer, 0, 0), error);
}

TEST(SignalSafeFormat, UnsignedUsesAllSixtyFourBits) {
  char buffer[256];
  EXPECT_EQ(std::string(FormatUnsignedInteger(0, buffer, 0, 16)), "0");
  // 1 << 63 is past the largest signed 64-bit value; the unsigned form prints it as 8 followed by
  // fifteen zeros.
  EXPECT_EQ(std::string(FormatUnsignedInteger(1ULL << 63, buffer, 0, 16)), "8000000000000000");
  EXPECT_EQ(std::string(FormatUnsignedInteger(16, buffer, 16, 16)), "0000000000000010");
  EXPECT_EQ(std::string(FormatUnsignedInteger(UINT64_MAX, buffer, 0, 10)), "18446744073709551615");
}

TEST(SignalSafeFormat, UtcTimestampTable) {
  struct Case {
    int64_t seconds;
    long nanoseconds;
    std::string expected;
  };
  // Seconds count from the epoch, 86400 to a day. Nanoseconds are cut, not rounded, to
  // milliseconds, so 999999999 shows as .999. The fourth case is 86399 seconds after the third,
  // the last second of that day, and -1 shows that times before the epoch work.
  const Case cases[] = {
      {0, 0, "[01.01.1970 00:00:00.000 UTC] "},
      {0, 999999999, "[01.01.1970 00:00:00.999 UTC] "},
      {1709164800, 0, "[29.02.2024 00:00:00.000 UTC] "},        // leap day
      {1709251199, 1000000, "[29.02.2024 23:59:59.001 UTC] "},  // last second of it
      {951782400, 0, "[29.02.2000 00:00:00.000 UTC] "},         // divisible by 400: leap
      {4107456000, 0, "[28.02.2100 00:00:00.000 UTC] "},        // divisible by 100 only: common
      {4107542400, 0, "[01.03.2100 00:00:00.000 UTC] "},
      {1704067199, 123456789, "[31.12.2023 23:59:59.123 UTC] "},
      {1735603200, 0, "[31.12.2024 00:00:00.000 UTC] "},  // day 366 of a leap year
      {1797603263, 71000000, "[18.12.2026 14:14:23.071 UTC] "},
      {253402300799, 0, "[31.12.9999 23:59:59.000 UTC] "},
      {-1, 0, "[31.12.1969 23:59:59.000 UTC] "},
  };
  for (const Case& c : cases) {
    char buffer[kUtcTimestampBufferSize];
    const size_t length = FormatUtcTimestamp(c.seconds, c.nanoseconds, buffer);
    EXPECT_EQ(std::string(buffer), c.expected) << c.seconds;
    EXPECT_EQ(length, c.expected.size()) << c.seconds;
  }
}

TEST(SignalSafeFormat, UtcTimestampAgreesWithTheCLibraryOverFourCenturies) {
  // Steps of 97 days, 1 hour, 1 minute and 1 second from 1970 to 2400 walk every month, both leap
  // rules and the time of day.
  for (int64_t seconds = 0; seconds < 13569465600; seconds += 97 * 86400 + 3661) {
    const time_t t = static_cast<time_t>(seconds);
    tm utc;
    ASSERT_NE(gmtime_r(&t, &utc), nullptr);
    char expected[64];
    // strftime has no field for fractions, so ".000" is literal text, matching the zero
    // nanoseconds passed below.
    strftime(expected, sizeof(expected), "[%d.%m.%Y %H:%M:%S.000 UTC] ", &utc);
    char buffer[kUtcTimestampBufferSize];
    FormatUtcTimestamp(seconds, 0, buffer);
    ASSERT_STREQ(buffer, expected) << seconds;
  }
}

TEST(SignalSafeFormat, SignalNamesFollowThisPlatformsNumbers) {
  struct Case {
    int signal;
    std::string expected;
  };
  const Case cases[] = {
      {SIGSEGV, "SIGSEGV"}, {SIGILL, "SIGILL"},       {SIGBUS, "SIGBUS"},   {SIGUSR1, "SIGUSR1"},
      {SIGSYS, "SIGSYS"},   {SIGIO, "SIGIO/SIGPOLL"}, {SIGTERM, "SIGTERM"}, {SIGABRT, "SIGABRT"},
      {SIGPWR, "SIGPWR"},   {SIGSTKFLT, "SIGSTKFLT"}, {0, "UNKNOWN"},       {-1, "UNKNOWN"},
      {32, "UNKNOWN"},      {65, "UNKNOWN"},
  };
  // SIGIO and SIGPOLL share one number on Linux, hence the joined name. Zero, negative numbers, 32
  // and 65 all give UNKNOWN.
  for (const Case& c : cases) EXPECT_EQ(GetSignalName(c.signal), c.expected) << c.signal;
  // Every number from 1 to 31 has a symbol on Linux.
  for (int signal = 1; signal <= 31; ++signal)
    EXPECT_NE(std::string(GetSignalName(signal)), "UNKNOWN") << signal;
}

}  // namespace
}  // namespace posixsignalsafelib
