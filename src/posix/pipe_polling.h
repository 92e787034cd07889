#pragma once

#include <poll.h>

#include <functional>
#include <unordered_map>
#include <vector>

namespace posix {

// Receives the error number of a failed poll and is expected to throw.
using poll_error_handler_t = std::function<void(int)>;

// poll(2) over `count` entries. Returns true when an entry is ready, false on time-out. The time
// limit must fit an int (else exc::CRuntimeExcWithStack "Unable to cast value from [l] to [i].
// Value: [<n>]"); a negative one waits without limit. EINTR and EAGAIN repeat the poll with the
// whole time limit again. Any other error clears the returned events and goes to `onError`; when the
// handler returns, the result is true with no event reported.
bool PollDescriptors(const poll_error_handler_t& onError, pollfd* entries, nfds_t count,
                     const long& timeoutMs);

// Polls `descriptor` alone for reading (POLLIN) or writing (POLLOUT | POLLWRBAND), with `entry`
// holding the request and the returned events; true when one of the requested events came back.
bool WaitForRead(const poll_error_handler_t& onError, int descriptor, const long& timeoutMs, pollfd& entry);
bool WaitForWrite(const poll_error_handler_t& onError, int descriptor, const long& timeoutMs, pollfd& entry);

// Appends one entry per request (descriptor, requested events) to `entries`, in the map's order, and
// polls every entry of the vector; the returned events are read from `entries` afterwards.
bool PollDescriptorMap(const poll_error_handler_t& onError, const std::unordered_map<int, short>& requests,
                       const long& timeoutMs, std::vector<pollfd>& entries);

// Throws exc::runtime_exc_t "Error occurred in pipe: [POLLERR]" (or "[POLLNVAL]") when the entry's
// returned events report one; a hang-up alone is no error.
void CheckPipePollErrors(const pollfd& entry);

}  // namespace posix
