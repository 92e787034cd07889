/*
 * Implements the plain "%N" formatter in a narrow and a wide form, plus the bounded number reader
 * that read_placeholder_number also gives to format_message. The narrow form scans an explicit
 * length and copies argument views straight into a reserved string, leaving unmatched placeholders
 * as written. The wide form stops at the first zero, reads numbers with std::wcstol and writes
 * unmatched numbers back through a classic-locale stream.
 */
#include "text/format_text.h"

#include <cwchar>
#include <limits>
#include <locale>
#include <sstream>

namespace util {

namespace detail {

std::size_t read_placeholder_number(const char* begin, const char* end, std::int64_t& value) {
  const char* p = begin;
  // The C locale's white space, which is what strtol skips for us.
  while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // Remembered so that a sign with no digit after it, as in "%-x", consumes nothing.
  const char* const digits = p;
  // Accumulated as a negative number so that the lowest value fits.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t magnitude = 0;
  bool saturated = false;
  for (; p != end && *p >= '0' && *p <= '9'; ++p) {
    const int digit = *p - '0';
    if (saturated) continue;
    // magnitude * 10 - digit stays at or above kMin exactly when magnitude is not below (kMin +
    // digit) / 10; after saturating, the remaining digits are still consumed.
    if (magnitude < (kMin + digit) / 10) {
      saturated = true;
    } else {
      magnitude = magnitude * 10 - digit;
    }
  }
  if (p == digits) return 0;
  if (negative) {
    value = saturated ? kMin : magnitude;
  } else {
    // Without a sign, 9223372036854775808 accumulates to kMin, which cannot be negated, so it
    // reads as the maximum, like any larger value.
    value = (saturated || magnitude == kMin) ? std::numeric_limits<std::int64_t>::max() : -magnitude;
  }
  // The count includes skipped white space and the sign.
  return static_cast<std::size_t>(p - begin);
}

}  // namespace detail

std::string format_text(const FormatArg& format, const std::vector<FormatArg>& args) {
  const char* pos = format.data;
  const char* const end = format.data + format.length;
  if (args.empty()) return std::string(pos, end);

  std::uint64_t reserve = format.length;
  for (const FormatArg& arg : args) reserve += arg.length;
  std::string result;
  result.reserve(reserve);

  while (pos != end) {
    const char* percent = pos;
    while (percent != end && *percent != '%') ++percent;
    result.append(pos, percent);
    pos = percent;
    if (pos == end) break;

    std::int64_t n = 0;
    const std::size_t consumed = detail::read_placeholder_number(pos + 1, end, n);
    if (consumed == 0) {
      result += '%';
      ++pos;
      continue;
    }
    if (n >= 1 && static_cast<std::uint64_t>(n) <= args.size()) {
      const FormatArg& arg = args[static_cast<std::size_t>(n - 1)];
      result.append(arg.data, arg.length);
    } else {
      result.append(pos, pos + 1 + consumed);
    }
    pos += 1 + consumed;
  }
  return result;
}

// The views point into args and format, which live until the call returns.
std::string format_text(const std::string& format, const std::vector<std::string>& args) {
  std::vector<FormatArg> views;
  views.reserve(args.size());
  for (const std::string& arg : args) views.emplace_back(arg);
  return format_text(FormatArg(format), views);
}

std::wstring format_text(const std::wstring& format, const std::vector<std::wstring>& args) {
  std::wostringstream out;
  // The classic locale writes numbers back without digit grouping.
  out.imbue(std::locale::classic());
  const wchar_t* pos = format.c_str();
  while (*pos != L'\0') {
    if (*pos != L'%') {
      out.put(*pos++);
      continue;
    }
    wchar_t* after = nullptr;
    // wcstol skips white space and reads a sign; out-of-range text yields LONG_MAX or LONG_MIN.
    const long n = std::wcstol(pos + 1, &after, 10);
    if (after == pos + 1) {
      out.put(L'%');
      ++pos;
      continue;
    }
    if (n >= 1 && static_cast<unsigned long>(n) <= args.size()) {
      out << args[static_cast<std::size_t>(n - 1)];
    } else {
      // The number is written from its value, so "% 5" and "%05" both become "%5".
      out << L'%' << n;
    }
    pos = after;
  }
  return out.str();
}

}  // namespace util
