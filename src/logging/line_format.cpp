/*
 * Turns one log record into text lines. The record is split at each newline, and every line gets a
 * time stamp, the thread column, the section's prefix, a tag on warnings and errors, two blanks
 * per depth step, the filtered text and the terminator. Mode 0 builds each line straight into a
 * string, using the per-thread caches below. Any other mode goes through an output stream in
 * format_line. append_line and format_line each hand over the mode they do not build themselves,
 * so a call crosses over at most once.
 */
#include "logging/line_format.h"

#include <cstring>
#include <iomanip>
#include <sstream>

#include "base/process_clock.h"
#include "logging/log_filter.h"
#include "text/time_conversion.h"

namespace logging {
namespace format {

namespace {

// Longer names are cut and shorter ones padded, so the text column of every section starts at the
// same place.
const std::size_t kPrefixWidth = 9;
const char kTimeUnavailable[] = "TIME ---";
// "[dd.mm.yyyy hh:mm:ss", the part of a time stamp that changes once a second.
const std::size_t kSecondTextSize = 20;

// Writes the value's last `width` decimal digits, zero-filled, ending just before `end`.
void put_digits(char* end, unsigned value, int width) {
  // Digits beyond `width` are dropped, not carried: value 42 with width 3 writes "042", and 2024
  // with width 2 writes "24".
  for (int i = 0; i < width; ++i) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// The local time of one second as "[dd.mm.yyyy hh:mm:ss", kept per thread: the time zone rules run
// once a second, not once a line. A time-zone change (tzset) therefore shows from the next second on.
struct second_text_t {
  bool valid;
  time_t second;
  char text[kSecondTextSize];
};

// "[dd.mm.yyyy hh:mm:ss.mmm] " of now, or "TIME ---".
void append_time_stamp(std::string& out) {
  timeval now = {};
  if (::gettimeofday(&now, nullptr) != 0) {
    out += kTimeUnavailable;
    return;
  }
  // The cache starts invalid, so a thread's first line always computes the text.
  thread_local second_text_t cached = {false, 0, {}};
  if (!cached.valid || cached.second != now.tv_sec) {
    // The cache is cleared first, so the fallback return below leaves no stale second behind and
    // the next line tries again.
    cached.valid = false;
    struct tm local;
    const bool known = util::get_local_tm(now.tv_sec, local);
    const int year = local.tm_year + 1900;
    // Only a year of at most four digits fits the fixed template, since put_digits would drop
    // higher digits.
    if (!known || year < 0 || year > 9999) {
      // Not a time of these days: the general form, which also knows what to do with it.
      out += detail::format_time_stamp(now.tv_sec, static_cast<long>(now.tv_usec));
      return;
    }
    char* const text = cached.text;
    std::memcpy(text, "[dd.mm.yyyy hh:mm:ss", kSecondTextSize);
    // Each call ends just before the separator after its field: day at text positions 1-2, month
    // 4-5, year 7-10, hour 12-13, minute 15-16, second 18-19.
    put_digits(text + 3, static_cast<unsigned>(local.tm_mday), 2);
    put_digits(text + 6, static_cast<unsigned>(local.tm_mon + 1), 2);
    put_digits(text + 11, static_cast<unsigned>(year), 4);
    put_digits(text + 14, static_cast<unsigned>(local.tm_hour), 2);
    put_digits(text + 17, static_cast<unsigned>(local.tm_min), 2);
    put_digits(text + 20, static_cast<unsigned>(local.tm_sec), 2);
    cached.second = now.tv_sec;
    cached.valid = true;
  }
  // The milliseconds change within a second, so they are written on every line: tv_usec 42517
  // becomes 42 and the tail ".042] ".
  char milliseconds[6] = {'.', '0', '0', '0', ']', ' '};
  put_digits(milliseconds + 4, static_cast<unsigned>(now.tv_usec / 1000), 3);
  out.append(cached.text, kSecondTextSize);
  out.append(milliseconds, sizeof milliseconds);
}

// "<", the calling thread's id right-aligned in six columns (a longer one whole), "> "; made once per
// thread.
void append_thread(std::string& out) {
  struct thread_text_t {
    std::size_t size;
    char text[16];
  };
  // A size of 0 marks the text as not yet built. A built text holds at least "<", one digit and ">
  // ", so its size is never 0 again.
  thread_local thread_text_t cached = {0, {}};
  if (cached.size == 0) {
    // Ten digits hold any uint32_t, and with "<", padding and "> " the text needs at most 13 of
    // its 16 bytes.
    char digits[10];
    char* const end = digits + sizeof digits;
    char* first = end;
    uint32_t id = util::get_current_thread_id();
    do {
      *--first = static_cast<char>('0' + id % 10);
      id /= 10;
    } while (id != 0);
    const std::size_t count = static_cast<std::size_t>(end - first);
    char* next = cached.text;
    *next++ = '<';
    // The id is right-aligned in six columns: id 12 gives "<    12> ", while an id of seven or
    // more digits is written whole with no padding.
    for (std::size_t pad = count; pad < 6; ++pad) *next++ = ' ';
    std::memcpy(next, first, count);
    next += count;
    *next++ = '>';
    *next++ = ' ';
    cached.size = static_cast<std::size_t>(next - cached.text);
  }
  out.append(cached.text, cached.size);
}

void write_time_stamp(std::ostream& out) {
  timeval now = {};
  if (::gettimeofday(&now, nullptr) != 0) {
    out << kTimeUnavailable;
    return;
  }
  out << detail::format_time_stamp(now.tv_sec, static_cast<long>(now.tv_usec));
}

// Only warnings and errors have their own word; every other level, message and info included,
// reads "Info".
const char* level_word(int32_t level) {
  switch (level) {
    case line_format_t::level_warning:
      return "Warning";
    case line_format_t::level_error:
      return "Error";
    default:
      return "Info";
  }
}

}  // namespace

line_format_t::line_format_t() { set_prefix(std::string()); }

line_format_t::line_format_t(const std::string& name) { set_prefix(name); }

void line_format_t::set_prefix(const std::string& name) {
  // "dmn" becomes "dmn      | " and "verylongname" becomes "verylongn| ".
  std::string prefix = name.substr(0, kPrefixWidth);
  prefix.resize(kPrefixWidth, ' ');
  m_prefix = prefix + "| ";
}

const std::string& line_format_t::get_prefix() const { return m_prefix; }

std::size_t line_format_t::get_prefix_width() { return kPrefixWidth; }

std::string line_format_t::format_record(int32_t line_mode, int32_t level, int32_t depth,
                                         const std::string& terminator, const std::string& text,
                                         const boost::shared_ptr<log_filter_t>& filter) const {
  std::string record;
  append_record(record, line_mode, level, depth, terminator, text, filter);
  return record;
}

void line_format_t::append_record(std::string& out, int32_t line_mode, int32_t level, int32_t depth,
                                  const std::string& terminator, const std::string& text,
                                  const boost::shared_ptr<log_filter_t>& filter) const {
  // An empty text still gives one line, carrying only the time stamp, thread, prefix, tag and
  // terminator.
  if (text.empty()) {
    append_line(out, line_mode, 0, level, depth, terminator, std::string_view(), filter);
    return;
  }
  std::size_t position = 0;
  std::size_t index = 0;
  // "a\n\nb" gives lines "a", "" and "b" with indices 0, 1 and 2. "a\n" gives only "a", because
  // the loop ends once position reaches the size.
  while (position < text.size()) {
    const std::size_t end = text.find('\n', position);
    if (end == std::string::npos) {
      append_line(out, line_mode, index, level, depth, terminator, std::string_view(text).substr(position),
                  filter);
      break;
    }
    append_line(out, line_mode, index++, level, depth, terminator,
                std::string_view(text).substr(position, end - position), filter);
    position = end + 1;
  }
}

void line_format_t::append_line(std::string& out, int32_t line_mode, std::size_t line_index, int32_t level,
                                int32_t depth, const std::string& terminator, std::string_view line,
                                const boost::shared_ptr<log_filter_t>& filter) const {
  if (line_mode != 0) {
    // Modes no part of the system uses: written through a stream, as ever.
    std::ostringstream stream;
    // format_line sees a non-zero mode here and does not call back, so the hand-over happens once.
    format_line(line_mode, line_index, level, depth, terminator, std::string(line), stream, filter);
    out += stream.str();
    return;
  }
  append_time_stamp(out);
  append_thread(out);
  out += m_prefix;
  // Message and info lines get no tag column, so their text starts right after the prefix.
  if (level == level_warning) out += line_index == 0 ? "WARN|" : ">>  |";
  if (level == level_error) out += line_index == 0 ? "ERR |" : ">>  |";
  // Two blanks per depth step; a depth of zero or below adds none.
  if (depth > 0) out.append(2 * static_cast<std::size_t>(depth), ' ');
  // Only the line's own text passes through the filter, so the time stamp, thread, prefix and tags
  // are never altered.
  if (filter) {
    out += filter->apply(std::string(line));
  } else {
    out += line;
  }
  out += terminator;
}

void line_format_t::format_line(int32_t line_mode, std::size_t line_index, int32_t level, int32_t depth,
                                const std::string& terminator, const std::string& line, std::ostream& out,
                                const boost::shared_ptr<log_filter_t>& filter) const {
  if (line_mode == 0) {
    std::string text;
    append_line(text, line_mode, line_index, level, depth, terminator, line, filter);
    out << text;
    return;
  }
  // Mode 2 writes just the level word padded to nine columns, with no time or thread. A level
  // outside the four writes nothing before the text.
  if (line_mode == 2) {
    switch (level) {
      case level_message:
      case level_info:
        out << "Info     ";
        break;
      case level_warning:
        out << "Warning  ";
        break;
      case level_error:
        out << "Error    ";
        break;
      default:
        break;
    }
  } else {
    write_time_stamp(out);
    // Only the thread id's last two digits show, zero-filled: id 1234 gives "   <34> " and id 7
    // gives "   <07> ".
    out << std::setfill(' ') << std::setw(4) << '<' << std::setfill('0') << std::setw(2)
        << util::get_current_thread_id() % 100 << "> ";
    out << std::setfill(' ') << std::setw(7) << level_word(level) << ' ';
    // Level 0 gives "(5)", level 1 (level_message) gives "(6)", and any other level gives "(3)".
    out << '(' << (level == 0 ? 5 : level == 1 ? 6 : 3) << ")    ";
  }
  for (int32_t i = 0; i < depth; ++i) out << "  ";
  out << (filter ? filter->apply(line) : line) << terminator;
}

void line_format_t::write_time_stamp_seconds(std::ostream& out) {
  struct tm local;
  if (!util::get_local_tm(::time(nullptr), local)) {
    out << kTimeUnavailable;
    return;
  }
  out << '[' << util::detail::format_time_stamp(local) << "] ";
}

namespace detail {

// Unlike append_time_stamp, this computes the local time on every call, which is why it serves
// years the cached path refuses. Microseconds 999999 show as ".999".
std::string format_time_stamp(time_t seconds, long microseconds) {
  struct tm local;
  if (!util::get_local_tm(seconds, local)) return kTimeUnavailable;
  std::ostringstream out;
  out << '[' << util::detail::format_time_stamp(local) << '.' << std::setfill('0') << std::setw(3)
      << microseconds / 1000 << "] ";
  return out.str();
}

}  // namespace detail

}  // namespace format
}  // namespace logging
