#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "logging/memory_receiver.h"
#include "logging/process_log.h"

namespace synch_test {

// Keeps the process log's lines, time stamp and thread column removed, while it lives. Lines held
// from before the capture come first.
class captured_log_t {
 public:
  captured_log_t() : m_receiver(boost::make_shared<logging_test::memory_receiver_t>()) {
    logging::log_t::instance()->set_receiver(m_receiver);
  }
  ~captured_log_t() { logging::log_t::instance()->set_receiver(logging::receiver_ptr_t()); }
  captured_log_t(const captured_log_t&) = delete;
  captured_log_t& operator=(const captured_log_t&) = delete;

  std::vector<std::string> lines() const { return logging_test::record_bodies(*m_receiver); }

  // The lines from the first one that holds `text` on, so that earlier lines of the process drop out.
  std::vector<std::string> lines_from(const std::string& text) const {
    const std::vector<std::string> all = lines();
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].find(text) != std::string::npos) {
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
      }
    }
    return {};
  }

 private:
  boost::shared_ptr<logging_test::memory_receiver_t> m_receiver;
};

}  // namespace synch_test
