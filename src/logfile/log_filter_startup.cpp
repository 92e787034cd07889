/*
 * Starts the log with its size and count limits, then attaches a dictionary filter if none is set
 * yet.
 */
#include "logfile/log_filter_startup.h"

#include <boost/make_shared.hpp>

#include "logfile/log_startup.h"
#include "logging/common_lib_section.h"
#include "logging/dict_log_filter.h"
#include "logging/process_log.h"

namespace logging {

void InitLogWithFilter(const std::string& path, uint64_t max_size, uint32_t max_count) {
  init_log(path, false, true, true, true);
  set_log_limits(max_size, max_count);
  const boost::shared_ptr<log_t> log = log_t::instance();
  // A filter that is already in place is kept rather than replaced.
  if (log->get_filter()) return;
  common_lib_section().info("Initializing new log filter.");
  log->set_filter(boost::make_shared<alglib::filter::dict_log_filter_t>());
}

}  // namespace logging
