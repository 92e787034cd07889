/*
 * Out-of-line body of IndexOf's failure path: it adds the trace entry, then rethrows.
 */
#include "text/basic_string.h"

#include "exc/rethrow.h"

namespace detail {

void rethrow_index_of_failure(const std::exception& e) {
  exc::rethrow_with_trace_fmt1("%1: IndexOf failed.", "CBasicString", e);
}

}  // namespace detail
