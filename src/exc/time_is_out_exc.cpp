/*
 * Builds timeout failures, either from a ready message or from a duration formatted into one.
 * Millisecond durations are first turned into nanoseconds, and copies carry the message over as it
 * stands.
 */
#include "exc/time_is_out_exc.h"

#include <boost/make_shared.hpp>

#include "exc/format_keeping_errno.h"

namespace exc {

CTimeIsOutExc::CTimeIsOutExc(const std::string& message) : exc_base_t(message) {}

CTimeIsOutExc::CTimeIsOutExc(std::chrono::nanoseconds duration)
    : exc_base_t(format_keeping_errno("Timeout is exceeded. Duration: %1", duration)) {}

CTimeIsOutExc::CTimeIsOutExc(std::chrono::milliseconds duration)
    : CTimeIsOutExc(std::chrono::nanoseconds(duration.count() * 1000000)) {}

CTimeIsOutExc::~CTimeIsOutExc() = default;

boost::shared_ptr<exc_base_t> CTimeIsOutExc::clone() const {
  return boost::make_shared<CTimeIsOutExc>(*this);
}

void CTimeIsOutExc::throw_copy() const { throw CTimeIsOutExc(*this); }

}  // namespace exc
