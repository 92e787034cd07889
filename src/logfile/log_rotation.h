#pragma once

#include <boost/shared_ptr.hpp>

#include "logfile/log_limits.h"
#include "logging/log_file.h"

namespace logging {
namespace receiver {

// When the receiver has reached the size limit (0: never), moves its content into "<path>.gz" and
// ages the older archives ("x.log.gz", "x.1.log.gz", ... up to the limit's count). Returns whether it
// rotated.
//
// The new archive is written under a temporary name beside it and takes its place only once it is
// complete, so a failing rotation leaves the existing archives and the log as they were. Should the
// aging or the final rename fail after the log was emptied, the temporary archive stays and the error
// names it. Every failure carries "Unable to validate log size limit. Log path: [<path>].".
bool rotate_if_needed(const boost::shared_ptr<log_file_t>& receiver);
bool rotate_if_needed(const boost::shared_ptr<log_file_t>& receiver, const log_limits_t& limits);
// The same, setting `emptied` once the log's content has moved into the new archive, also when a later
// step then fails: the process log's size check, which starts the new log with its resume block then.
bool rotate_if_needed(const boost::shared_ptr<log_file_t>& receiver, bool& emptied);
bool rotate_if_needed(const boost::shared_ptr<log_file_t>& receiver, const log_limits_t& limits,
                      bool& emptied);
// The same; a failure is dropped and gives false.
bool rotate_if_needed_quietly(const boost::shared_ptr<log_file_t>& receiver);

}  // namespace receiver
}  // namespace logging
