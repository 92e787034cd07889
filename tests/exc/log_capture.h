#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "logging/memory_receiver.h"
#include "logging/process_log.h"

namespace exc_test {

// Attaches a receiver that keeps the process log's records for the lifetime of the object.
class log_capture_t {
 public:
  log_capture_t() : receiver_(boost::make_shared<logging_test::memory_receiver_t>()) {
    logging::log_t::instance()->set_receiver(receiver_);
  }
  ~log_capture_t() { logging::log_t::instance()->set_receiver(logging::receiver_ptr_t()); }

  // Records written while no receiver was attached come first; these are only the ones holding text.
  std::vector<std::string> records_with(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& record : receiver_->records) {
      if (record.find(text) != std::string::npos) found.push_back(record);
    }
    return found;
  }

 private:
  boost::shared_ptr<logging_test::memory_receiver_t> receiver_;
};

}  // namespace exc_test
