#pragma once

#include <cstdint>
#include <string>

namespace logging {
namespace receiver {

// When the log file is rotated and how many numbered archives are kept besides the newest one. The
// values come from "AgentMaxLogSize" and "AgentMaxLogCount" of the agent's options file, read once
// per process; the configuration values that main hands the log do not change them.
class log_limits_t {
 public:
  static constexpr uint64_t default_max_size = 0xF00000;
  static constexpr uint32_t default_max_count = 10;
  static constexpr uint64_t min_max_size = 0x100000;
  static constexpr uint32_t max_max_count = 1000;

  // The process-wide limits, loaded from the options file on first use.
  static log_limits_t& instance();

  // The defaults, not loaded.
  log_limits_t();

  // Defaults first, then the options file's values; loaded only when it gave both. A count above
  // 1000, a negative one in the file included, becomes 1000. The size is taken as the file gives it:
  // 0 means never rotate.
  void load();
  void load(const std::string& options_path);

  bool is_loaded() const;
  uint64_t get_max_size() const;
  uint32_t get_max_count() const;

  // Clamped: the size to at least 1 MiB, the count to at most 1000.
  void set_max_size(uint64_t size);
  void set_max_count(uint32_t count);

 private:
  void apply_loaded(bool loaded, uint64_t size, uint32_t count);

  bool m_loaded;
  uint64_t m_max_size;
  uint32_t m_max_count;
};

}  // namespace receiver
}  // namespace logging
