/*
 * Holds the rotation size and archive count, starting from the defaults and overwritten by
 * whatever the agent's options file provides. instance() loads once through a lambda-initialised
 * static, so the file is read on first use and never again. Both load overloads go through
 * apply_loaded, which caps the count but takes the size unchanged; only the setters clamp the
 * size.
 */
#include "logfile/log_limits.h"

#include <algorithm>

#include "logfile/posix_log_file.h"

namespace logging {
namespace receiver {

log_limits_t& log_limits_t::instance() {
  static log_limits_t limits = [] {
    log_limits_t loaded;
    loaded.load();
    return loaded;
  }();
  return limits;
}

log_limits_t::log_limits_t()
    : m_loaded(false), m_max_size(default_max_size), m_max_count(default_max_count) {}

void log_limits_t::load() {
  uint64_t size = default_max_size;
  uint32_t count = default_max_count;
  // If only the size could be read, it has already replaced the default while the count keeps its
  // default; both values are applied anyway, and only the flag reports the partial read.
  const bool loaded = posix::ReadAgentLogLimits(size, count);
  apply_loaded(loaded, size, count);
}

void log_limits_t::load(const std::string& options_path) {
  uint64_t size = default_max_size;
  uint32_t count = default_max_count;
  const bool loaded = posix::detail::ReadAgentLogLimits(options_path, size, count);
  apply_loaded(loaded, size, count);
}

void log_limits_t::apply_loaded(bool loaded, uint64_t size, uint32_t count) {
  m_loaded = loaded;
  m_max_size = size;
  m_max_count = std::min(count, max_max_count);
}

bool log_limits_t::is_loaded() const { return m_loaded; }

uint64_t log_limits_t::get_max_size() const { return m_max_size; }

uint32_t log_limits_t::get_max_count() const { return m_max_count; }

void log_limits_t::set_max_size(uint64_t size) { m_max_size = std::max(size, min_max_size); }

void log_limits_t::set_max_count(uint32_t count) { m_max_count = std::min(count, max_max_count); }

}  // namespace receiver
}  // namespace logging
