#pragma once

#include <string>
#include <vector>

#include "support/log_capture.h"

// Keeps the log lines written during its lifetime. The process log hands a new receiver the lines it
// held while none was attached, so a marker line separates those from the test's own.
class log_lines_t {
 public:
  log_lines_t();

  // The lines holding `text`, time stamp and thread column removed.
  std::vector<std::string> With(const std::string& text) const;

 private:
  logging_test::log_capture_t m_capture;
};
