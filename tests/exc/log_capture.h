#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "logging/log_file.h"
#include "logging/process_log.h"

namespace exc_test {

// Attaches a receiver that keeps the process log's records for the lifetime of the object.
class log_capture_t {
 public:
  log_capture_t() : receiver_(boost::make_shared<receiver_t>()) {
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
  struct receiver_t : logging::receiver::log_file_t {
    receiver_t() : log_file_t("") {}
    void write(const std::string& text) override { records.push_back(text); }
    std::string path() const override { return ""; }
    std::string terminator() const override { return "\n"; }
    uint64_t size() const override { return 0; }
    void compress_to(const boost::shared_ptr<util::zip_writer_t>&) override {}
    std::vector<std::string> records;
  };
  boost::shared_ptr<receiver_t> receiver_;
};

}  // namespace exc_test
