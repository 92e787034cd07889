/*
 * Turns integers, clock readings, signal numbers and levels into text without allocation or
 * library conversions. Every integer result comes from FormatMagnitude, which fills the caller's
 * buffer from its end backwards. The returned pointer therefore usually points inside the buffer,
 * not at its start. The timestamp derives a Gregorian date by pure arithmetic and joins its fields
 * with Append, which relies on the caller's buffer size and does not check it.
 */
#include "posixsignalsafelib/signal_safe_format.h"

#include <climits>
#include <csignal>
#include <cstring>

namespace posixsignalsafelib {

namespace {

constexpr char kDigits[] = "0123456789abcdef";
constexpr char kConversionError[] = "error: cannot convert integer to string";

// Writes the digits right-aligned so that the terminator is the buffer's last character; the
// minimum is cut to what the buffer holds beside sign and terminator.
char* FormatMagnitude(uint64_t magnitude, bool negative, char* buffer, size_t size, int minDigits,
                      unsigned base) {
  // Room left for digits, for example size 128 with a negative value gives 128 - 1 - 1 = 126, so a
  // minDigits of 200 is cut to 126.
  const int maxDigits = static_cast<int>(size) - 1 - (negative ? 1 : 0);
  if (minDigits > maxDigits) minDigits = maxDigits;
  char* p = buffer + size - 1;
  *p = '\0';
  int count = 0;
  // A do/while loop so that a value of 0 still yields the single digit "0".
  do {
    *--p = kDigits[magnitude % base];
    magnitude /= base;
    ++count;
  } while (magnitude != 0);
  // Example: 7 with minDigits 3 gives "007", and -7 gives "-007", the sign going in front of the
  // zeros.
  for (; count < minDigits; ++count) *--p = '0';
  if (negative) *--p = '-';
  return p;
}

uint64_t Magnitude(int64_t value) {
  // Negating in unsigned arithmetic keeps INT64_MIN in range: its magnitude 9223372036854775808
  // fits in uint64_t but not in int64_t.
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  // C++ division truncates toward zero, so this steps down by one when there is a remainder and
  // the signs differ. For example, -1 / 86400 gives 0 and then -1, which puts one second before
  // the epoch on the previous day.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days before each month, for common and for leap years.
constexpr int kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Any 400 consecutive Gregorian years hold 97 leap years.
constexpr int64_t kDaysPer400Years = 146097;

// Appends `text` at `*pos`; the caller's buffer is sized for the longest header.
void Append(char* buffer, size_t* pos, const char* text) {
  // Nothing is terminated here; FormatUtcTimestamp writes the single NUL after the last piece.
  const size_t length = strlen(text);
  memcpy(buffer + *pos, text, length);
  *pos += length;
}

void AppendNumber(char* buffer, size_t* pos, int64_t value, int minDigits) {
  char digits[32];
  Append(buffer, pos, FormatMagnitude(Magnitude(value), value < 0, digits, sizeof(digits), minDigits, 10));
}

}  // namespace

const char* FormatDecimal(int value, char buffer[128], int minDigits) {
  if (buffer == nullptr) return kConversionError;
  // Magnitude takes an int64_t, so INT_MIN widens before it is negated and is formatted correctly.
  return FormatMagnitude(Magnitude(value), value < 0, buffer, 128, minDigits, 10);
}

const char* FormatInteger(int value, char buffer[256], int minDigits, int base) {
  // Bases are limited to the 16 characters of kDigits; a larger base would index past them.
  if (buffer == nullptr || base < 2 || base > 16) return kConversionError;
  return FormatMagnitude(Magnitude(value), value < 0, buffer, 256, minDigits, static_cast<unsigned>(base));
}

const char* FormatUnsignedInteger(uint64_t value, char buffer[256], int minDigits, int base) {
  if (buffer == nullptr || base < 2 || base > 16) return kConversionError;
  return FormatMagnitude(value, false, buffer, 256, minDigits, static_cast<unsigned>(base));
}

size_t FormatUtcTimestamp(int64_t seconds, long nanoseconds, char buffer[kUtcTimestampBufferSize]) {
  int64_t days = FloorDiv(seconds, 86400);
  // Always lies between 0 and 86399 because of the floor division; for seconds = -1 it is -1 - (-1
  // × 86400) = 86399, which is 23:59:59.
  const int64_t secondOfDay = seconds - days * 86400;

  // Removing whole 400-year cycles leaves days between 0 and 146096. The year loop below then runs
  // at most 400 times, since any 400 consecutive years span exactly 146097 days.
  const int64_t cycles = FloorDiv(days, kDaysPer400Years);
  days -= cycles * kDaysPer400Years;
  int64_t year = 1970 + 400 * cycles;
  for (;;) {
    const int64_t yearLength = IsLeapYear(year) ? 366 : 365;
    if (days < yearLength) break;
    days -= yearLength;
    ++year;
  }
  const int* before = kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0];
  int month = 1;
  while (days >= before[month]) ++month;
  const int64_t dayOfMonth = days - before[month - 1] + 1;

  long milliseconds = nanoseconds / 1000000;
  // A nanosecond field outside 0 to 999999999 would give a millisecond value outside the
  // three-digit field, so such values are shown as 000.
  if (milliseconds < 0 || milliseconds > 999) milliseconds = 0;

  size_t pos = 0;
  Append(buffer, &pos, "[");
  AppendNumber(buffer, &pos, dayOfMonth, 2);
  Append(buffer, &pos, ".");
  AppendNumber(buffer, &pos, month, 2);
  Append(buffer, &pos, ".");
  AppendNumber(buffer, &pos, year, 4);
  Append(buffer, &pos, " ");
  AppendNumber(buffer, &pos, secondOfDay / 3600, 2);
  Append(buffer, &pos, ":");
  AppendNumber(buffer, &pos, secondOfDay / 60 % 60, 2);
  Append(buffer, &pos, ":");
  AppendNumber(buffer, &pos, secondOfDay % 60, 2);
  Append(buffer, &pos, ".");
  AppendNumber(buffer, &pos, milliseconds, 3);
  Append(buffer, &pos, " UTC] ");
  buffer[pos] = '\0';
  return pos;
}

const char* GetSignalName(int signal) {
  // Named by this platform's own symbols: the numbering differs between systems (SIGBUS is 10 on
  // Solaris and 7 on Linux), and only 1 to 31 are named.
  if (signal < 1 || signal > 31) return "UNKNOWN";
  switch (signal) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGILL:
      return "SIGILL";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGKILL:
      return "SIGKILL";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGUSR2:
      return "SIGUSR2";
    case SIGPIPE:
      return "SIGPIPE";
    case SIGALRM:
      return "SIGALRM";
    case SIGTERM:
      return "SIGTERM";
    case SIGCHLD:
      return "SIGCHLD";
    case SIGCONT:
      return "SIGCONT";
    case SIGSTOP:
      return "SIGSTOP";
    case SIGTSTP:
      return "SIGTSTP";
    case SIGTTIN:
      return "SIGTTIN";
    case SIGTTOU:
      return "SIGTTOU";
    case SIGURG:
      return "SIGURG";
    case SIGXCPU:
      return "SIGXCPU";
    case SIGXFSZ:
      return "SIGXFSZ";
    case SIGVTALRM:
      return "SIGVTALRM";
    case SIGPROF:
      return "SIGPROF";
    case SIGWINCH:
      return "SIGWINCH";
    case SIGIO:
      return "SIGIO/SIGPOLL";
    case SIGSYS:
      return "SIGSYS";
#ifdef SIGPWR
    case SIGPWR:
      return "SIGPWR";
#endif
#ifdef SIGSTKFLT
    case SIGSTKFLT:
      return "SIGSTKFLT";
#endif
#ifdef SIGEMT
    case SIGEMT:
      return "SIGEMT";
#endif
    default:
      return "UNKNOWN";
  }
}

const char* GetLevelTag(int level) {
  // The indices match the ESignalLogLevel values; level 2, info, carries no tag.
  static const char* const kTags[] = {"DBG|", "TRC|", "", "WARN|", "ERR|"};
  if (level < 0 || level >= static_cast<int>(sizeof(kTags) / sizeof(kTags[0]))) return "";
  return kTags[level];
}

}  // namespace posixsignalsafelib
