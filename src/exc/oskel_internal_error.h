#pragma once

#include <string>

#include "exc/exc_base.h"

namespace exc {

// An internal error: the message, then the trace entries "[OskelInternalError]" and "Stack:" with
// the frames. Copies capture nothing again.
class COskelInternalError : public exc_base_t {
 public:
  explicit COskelInternalError(const std::string& message);
  ~COskelInternalError() override;

  boost::shared_ptr<exc_base_t> clone() const override;
  [[noreturn]] void throw_copy() const override;
};

}  // namespace exc
