#pragma once

#include <boost/shared_ptr.hpp>

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace logging {

class log_filter_t;

namespace format {

// The layout of every line of the log files, which people and tools read, so every column here is
// part of the system's external interface. In line mode 0, the only one the system uses:
//
//   [05.03.2024 14:07:09.042] <    12> dmn      | WARN|    text of the first line
//   [05.03.2024 14:07:09.042] <    12> dmn      | >>  |    text of a continuation line
//
// A line format belongs to one log section and carries that section's prepared prefix; records in
// flight share it through a shared pointer.
class line_format_t {
 public:
  enum : int32_t { level_message = 1, level_info = 2, level_warning = 3, level_error = 4 };

  // The prefix of the empty name: nine blanks and "| ".
  line_format_t();
  explicit line_format_t(const std::string& name);

  // The name cut or blank-padded to the prefix width, then "| ".
  void set_prefix(const std::string& name);
  const std::string& get_prefix() const;
  static std::size_t get_prefix_width();

  // Every line of the text ("\n" separates them; a final "\n" adds no empty line), each followed by
  // the terminator, as one text. The filter, when set, sees the text of one line at a time.
  std::string format_record(int32_t line_mode, int32_t level, int32_t depth, const std::string& terminator,
                            const std::string& text, const boost::shared_ptr<log_filter_t>& filter) const;
  // The same, appended to `out`: the process log formats into a buffer it keeps.
  void append_record(std::string& out, int32_t line_mode, int32_t level, int32_t depth,
                     const std::string& terminator, const std::string& text,
                     const boost::shared_ptr<log_filter_t>& filter) const;
  // One line; line_index is 0 for the first line of a record, which alone gets the level's own tag.
  void format_line(int32_t line_mode, std::size_t line_index, int32_t level, int32_t depth,
                   const std::string& terminator, const std::string& line, std::ostream& out,
                   const boost::shared_ptr<log_filter_t>& filter) const;

  // "[dd.mm.yyyy hh:mm:ss] " of now, or "TIME ---"; no line mode uses it.
  static void write_time_stamp_seconds(std::ostream& out);

 private:
  // One line appended to `out`; in line mode 0 without a stream, the time stamp's text made once a
  // second and the thread column once per thread.
  void append_line(std::string& out, int32_t line_mode, std::size_t line_index, int32_t level, int32_t depth,
                   const std::string& terminator, std::string_view line,
                   const boost::shared_ptr<log_filter_t>& filter) const;

  std::string m_prefix;
};

namespace detail {
// "[dd.mm.yyyy hh:mm:ss.mmm] " of the local time of the given instant, or "TIME ---" (no blank after
// it) when the local time cannot be computed.
std::string format_time_stamp(time_t seconds, long microseconds);
}  // namespace detail

}  // namespace format
}  // namespace logging
