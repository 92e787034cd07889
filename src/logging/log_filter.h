#pragma once

#include <string>

namespace logging {

// A text filter that the process log applies to the text part of every line, and that an exception
// applies to each of its entries (exc::exc_base_t::filter_entries). Implementations mask or replace
// words; they may be called from any thread and must serialise themselves.
class log_filter_t {
 public:
  virtual std::string apply(const std::string& text) = 0;
  virtual ~log_filter_t() = default;
};

}  // namespace logging
