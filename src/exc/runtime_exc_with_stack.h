#pragma once

#include <string>

#include "exc/exc_base.h"
#include "exc/format_keeping_errno.h"

namespace exc {

// A failure that records the call stack where it was built: the message, then the trace entry
// "Stack:" and one trace entry per frame. Copies do not capture again.
class CRuntimeExcWithStack : public exc_base_t {
 public:
  explicit CRuntimeExcWithStack(const std::string& message);
  // The message is util::format_message of the format and the arguments; errno is left as it was.
  template <class Arg, class... Args>
  CRuntimeExcWithStack(const char* format, const Arg& arg, const Args&... args)
      : CRuntimeExcWithStack(format_keeping_errno(format, arg, args...)) {}
  ~CRuntimeExcWithStack() override;

  boost::shared_ptr<exc_base_t> clone() const override;
  [[noreturn]] void throw_copy() const override;
};

}  // namespace exc
