#pragma once

#include <cstdint>
#include <string>

namespace logging {

// Starts the process log on the file with rotation, masking and no-follow on, sets its limits, and
// installs an empty word filter (alglib::filter::dict_log_filter_t) unless the log has a filter
// already. Callers fill the filter's dictionary through the log's get_filter.
//
// Masking and no-follow are on, unlike a plain start: the agent runs as root, so a link planted at
// the log path must not be followed, and values handed to mask() must not reach the file in clear.
void InitLogWithFilter(const std::string& path, uint64_t max_size, uint32_t max_count);

}  // namespace logging
