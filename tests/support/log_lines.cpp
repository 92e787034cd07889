/*
 * The capture member is attached before the constructor body writes the marker, so With can skip
 * every earlier line and keep only later lines that hold the text.
 */
#include "support/log_lines.h"

#include "logging/standard_sections.h"

namespace {

const char kMarker[] = "---- test log starts here ----";

}  // namespace

log_lines_t::log_lines_t() { logging::default_section().info(kMarker); }

std::vector<std::string> log_lines_t::With(const std::string& text) const {
  std::vector<std::string> lines;
  bool started = false;
  // An empty search text matches every record.
  for (const std::string& record : m_capture.records_with("")) {
    for (const std::string& line : logging_test::split_lines(record)) {
      if (!started) {
        started = line.find(kMarker) != std::string::npos;
      } else if (line.find(text) != std::string::npos) {
        lines.push_back(logging_test::body(line));
      }
    }
  }
  return lines;
}
