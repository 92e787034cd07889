/*
 * Throws the exception that checked_cast reports, filling kCastFailed's three placeholders with
 * the source type code, the target type code and the refused value. There is one overload for each
 * widened value type, so the message text lives in one place.
 */
#include "text/checked_cast.h"

#include "exc/runtime_exc_with_stack.h"

namespace util {
namespace detail {

namespace {
const char kCastFailed[] = "Unable to cast value from [%1] to [%2]. Value: [%3]";
}  // namespace

void throw_cast_failure(const char* from, const char* to, long value) {
  throw exc::CRuntimeExcWithStack(kCastFailed, from, to, value);
}

void throw_cast_failure(const char* from, const char* to, unsigned long value) {
  throw exc::CRuntimeExcWithStack(kCastFailed, from, to, value);
}

void throw_cast_failure(const char* from, const char* to, double value) {
  throw exc::CRuntimeExcWithStack(kCastFailed, from, to, value);
}

}  // namespace detail
}  // namespace util
