#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "support/memory_receiver.h"

namespace logging_test {

// Attaches a receiver that keeps the process log's records for the lifetime of the object, and
// detaches it at the end. Records written while no receiver was attached come first.
class log_capture_t {
 public:
  log_capture_t();
  ~log_capture_t();
  log_capture_t(const log_capture_t&) = delete;
  log_capture_t& operator=(const log_capture_t&) = delete;

  // The whole records that hold `text`.
  std::vector<std::string> records_with(const std::string& text) const;
  // Every line, time stamp and thread column removed.
  std::vector<std::string> lines() const;
  // The lines from the first one that holds `text` on, so that earlier lines of the process drop out.
  std::vector<std::string> lines_from(const std::string& text) const;

 private:
  boost::shared_ptr<memory_receiver_t> m_receiver;
};

}  // namespace logging_test
