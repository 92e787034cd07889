/*
 * Builds an internal error that tags itself, records a stack trace and logs itself at
 * construction; clone and throw_copy use the implicit copy constructor, so copies neither capture
 * nor log again.
 */
#include "exc/oskel_internal_error.h"

#include <boost/make_shared.hpp>

#include <cerrno>

#include "logging/standard_sections.h"

namespace exc {

COskelInternalError::COskelInternalError(const std::string& message) : exc_base_t(message) {
  add_trace("[OskelInternalError]");
  try {
    add_stack_trace();
  } catch (...) {
    // The internal error itself is what must reach the caller.
  }
  // The logging call may change errno, so it is restored and the caller still sees the failed
  // call's value.
  const int saved_errno = errno;
  logging::default_section().error_exception(*this);
  errno = saved_errno;
}

COskelInternalError::~COskelInternalError() = default;

boost::shared_ptr<exc_base_t> COskelInternalError::clone() const {
  return boost::make_shared<COskelInternalError>(*this);
}

void COskelInternalError::throw_copy() const { throw COskelInternalError(*this); }

}  // namespace exc
