#pragma once

#include <string>
#include <vector>

#include "exc/log_capture.h"
#include "logging/memory_receiver.h"
#include "logging/standard_sections.h"

// Keeps the log lines written during its lifetime. The process log hands a new receiver the lines it
// held while none was attached, so a marker line separates those from the test's own.
class log_lines_t {
 public:
  log_lines_t() { logging::default_section().info(kMarker); }

  // The lines holding `text`, time stamp and thread column removed.
  std::vector<std::string> With(const std::string& text) const {
    std::vector<std::string> lines;
    bool started = false;
    for (const std::string& record : capture_.records_with("")) {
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

 private:
  static constexpr const char* kMarker = "---- test log starts here ----";
  exc_test::log_capture_t capture_;
};
