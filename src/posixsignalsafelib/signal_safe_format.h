#pragma once

#include <cstddef>
#include <cstdint>

// Number, date and name formatting for code that runs inside signal handlers: no allocation, no
// locale, no C library time conversion; every result is built in the caller's buffer or is a
// constant text.
namespace posixsignalsafelib {

// Signed decimal, zero-filled on the left up to `minDigits` digits, the minus sign in front of the
// zeros. The minimum is cut so that sign, digits and terminator fit the 128 characters. Returns a
// pointer into `buffer`.
const char* FormatDecimal(int value, char buffer[128], int minDigits);

// As FormatDecimal for bases 2 to 16 (digits "0123456789abcdef") in a buffer of 256 characters. A
// null buffer or a base outside 2 to 16 gives the fixed text "error: cannot convert integer to
// string".
const char* FormatInteger(int value, char buffer[256], int minDigits, int base);

// As FormatInteger for an unsigned 64-bit value (thread ids, registers, addresses).
const char* FormatUnsignedInteger(uint64_t value, char buffer[256], int minDigits, int base);

// Room for the longest text FormatUtcTimestamp can produce, terminator included.
constexpr size_t kUtcTimestampBufferSize = 64;

// The time piece of a line header, "[dd.mm.yyyy hh:mm:ss.mmm UTC] ", for a clock reading of
// `seconds` since 1 January 1970 UTC and `nanoseconds` within that second (Gregorian calendar).
// Returns the length written, terminator not counted.
size_t FormatUtcTimestamp(int64_t seconds, long nanoseconds, char buffer[kUtcTimestampBufferSize]);

// The name of a signal of this platform ("SIGSEGV", "SIGIO/SIGPOLL", ...); "UNKNOWN" for 0,
// negative numbers and numbers without a symbol between 1 and 31.
const char* GetSignalName(int signal);

// The tag a line header carries for a level: 0 "DBG|", 1 "TRC|", 2 none, 3 "WARN|", 4 "ERR|";
// no tag for any other level.
const char* GetLevelTag(int level);

}  // namespace posixsignalsafelib
