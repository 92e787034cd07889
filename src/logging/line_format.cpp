#include "logging/line_format.h"

#include <iomanip>
#include <sstream>

#include "base/process_clock.h"
#include "logging/log_filter.h"
#include "text/time_conversion.h"

namespace logging {
namespace format {

namespace {

const std::size_t kPrefixWidth = 9;
const char kTimeUnavailable[] = "TIME ---";

void write_time_stamp(std::ostream& out) {
  timeval now = {};
  if (::gettimeofday(&now, nullptr) != 0) {
    out << kTimeUnavailable;
    return;
  }
  out << detail::format_time_stamp(now.tv_sec, static_cast<long>(now.tv_usec));
}

void write_thread(std::ostream& out) {
  out << '<' << std::setfill(' ') << std::setw(6) << util::get_current_thread_id() << "> ";
}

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

void write_indentation(std::ostream& out, int32_t depth) {
  for (int32_t i = 0; i < depth; ++i) out << "  ";
}

}  // namespace

line_format_t::line_format_t() { set_prefix(std::string()); }

line_format_t::line_format_t(const std::string& name) { set_prefix(name); }

void line_format_t::set_prefix(const std::string& name) {
  std::string prefix = name.substr(0, kPrefixWidth);
  prefix.resize(kPrefixWidth, ' ');
  m_prefix = prefix + "| ";
}

const std::string& line_format_t::get_prefix() const { return m_prefix; }

std::size_t line_format_t::get_prefix_width() { return kPrefixWidth; }

std::string line_format_t::format_record(int32_t line_mode, int32_t level, int32_t depth,
                                         const std::string& terminator, const std::string& text,
                                         const boost::shared_ptr<log_filter_t>& filter) const {
  std::ostringstream out;
  if (text.empty()) {
    format_line(line_mode, 0, level, depth, terminator, std::string(), out, filter);
    return out.str();
  }
  std::size_t position = 0;
  std::size_t index = 0;
  while (position < text.size()) {
    const std::size_t end = text.find('\n', position);
    if (end == std::string::npos) {
      format_line(line_mode, index, level, depth, terminator, text.substr(position), out, filter);
      break;
    }
    format_line(line_mode, index++, level, depth, terminator, text.substr(position, end - position), out,
                filter);
    position = end + 1;
  }
  return out.str();
}

void line_format_t::format_line(int32_t line_mode, std::size_t line_index, int32_t level, int32_t depth,
                                const std::string& terminator, const std::string& line, std::ostream& out,
                                const boost::shared_ptr<log_filter_t>& filter) const {
  if (line_mode == 0) {
    write_time_stamp(out);
    write_thread(out);
    out << m_prefix;
    if (level == level_warning) out << (line_index == 0 ? "WARN|" : ">>  |");
    if (level == level_error) out << (line_index == 0 ? "ERR |" : ">>  |");
  } else if (line_mode == 2) {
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
    out << std::setfill(' ') << std::setw(4) << '<' << std::setfill('0') << std::setw(2)
        << util::get_current_thread_id() % 100 << "> ";
    out << std::setfill(' ') << std::setw(7) << level_word(level) << ' ';
    out << '(' << (level == 0 ? 5 : level == 1 ? 6 : 3) << ")    ";
  }
  write_indentation(out, depth);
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
