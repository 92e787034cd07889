/*
 * Attaches an in-memory receiver to the process log for the object's lifetime and reads its
 * records back, either whole records by substring or per-line bodies with time stamp and thread
 * column removed.
 */
#include "support/log_capture.h"

#include <boost/make_shared.hpp>

#include <cstddef>

#include "logging/process_log.h"

namespace logging_test {

log_capture_t::log_capture_t() : m_receiver(boost::make_shared<memory_receiver_t>()) {
  logging::log_t::instance()->set_receiver(m_receiver);
}

// Setting an empty receiver pointer detaches this one, so later records no longer reach this
// capture.
log_capture_t::~log_capture_t() { logging::log_t::instance()->set_receiver(logging::receiver_ptr_t()); }

std::vector<std::string> log_capture_t::records_with(const std::string& text) const {
  std::vector<std::string> found;
  for (const std::string& record : m_receiver->snapshot()) {
    if (record.find(text) != std::string::npos) found.push_back(record);
  }
  return found;
}

std::vector<std::string> log_capture_t::lines() const { return record_bodies(*m_receiver); }

std::vector<std::string> log_capture_t::lines_from(const std::string& text) const {
  const std::vector<std::string> all = lines();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].find(text) != std::string::npos) {
      // Returns the lines from the first match to the end, or an empty vector when no line
      // matches.
      return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
    }
  }
  return {};
}

}  // namespace logging_test
