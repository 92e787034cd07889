#pragma once

#include "logging/log_file.h"

namespace logging {
namespace receiver {

// Writes the log to the process's standard output, framed by a rule of 74 '/' when it is created and
// when it is destroyed. Records are not flushed one by one; the rules are.
class stdout_log_file_t : public log_file_t {
 public:
  stdout_log_file_t();
  ~stdout_log_file_t() override;

  void write(const std::string& text) override;
  std::string path() const override;
  std::string terminator() const override;
  // Always 0, so standard output is never rotated.
  uint64_t size() const override;
  void compress_to(const boost::shared_ptr<util::zip_writer_t>& writer) override;
};

}  // namespace receiver
}  // namespace logging
