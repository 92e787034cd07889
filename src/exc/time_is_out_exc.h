#pragma once

#include <chrono>
#include <string>

#include "exc/exc_base.h"

namespace exc {

class CTimeIsOutExc : public exc_base_t {
 public:
  explicit CTimeIsOutExc(const std::string& message);
  // "Timeout is exceeded. Duration: " and the duration in its clock form, as "00:00:01.500"; a
  // negative duration is "-" and the form of its magnitude. errno is left as it was.
  explicit CTimeIsOutExc(std::chrono::nanoseconds duration);
  explicit CTimeIsOutExc(std::chrono::milliseconds duration);
  ~CTimeIsOutExc() override;

  boost::shared_ptr<exc_base_t> clone() const override;
  [[noreturn]] void throw_copy() const override;
};

}  // namespace exc
