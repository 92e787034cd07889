#pragma once

#include "logging/log_file.h"

namespace logging {
namespace receiver {

// Takes every record and keeps none: the receiver of the "dbg" section, whose lines are formatted
// and dropped.
class COutputDebugStringLog : public log_file_t {
 public:
  COutputDebugStringLog();

  void write(const std::string& text) override;
  std::string path() const override;
  std::string terminator() const override;
  uint64_t size() const override;
  void compress_to(const boost::shared_ptr<util::zip_writer_t>& writer) override;
};

}  // namespace receiver
}  // namespace logging
