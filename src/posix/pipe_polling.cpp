/*
 * Wraps poll(2) for single descriptors and for descriptor maps, retrying interrupted calls and
 * handing other failures to a handler the caller supplies. wait_for fills one entry and reports
 * whether any requested event came back. CheckPipePollErrors then turns POLLERR or POLLNVAL into
 * exceptions.
 */
#include "posix/pipe_polling.h"

#include <cerrno>
#include <string>

#include "exc/runtime_exc.h"
#include "text/checked_cast.h"

namespace posix {

namespace {

const short kWriteEvents = POLLOUT | POLLWRBAND;

const std::string& pipe_error_format() {
  static const std::string format = "Error occurred in pipe: [%1]";
  return format;
}

// revents is zeroed first so a handled poll error reads as no event, and WaitForRead and
// WaitForWrite then return false.
bool wait_for(const poll_error_handler_t& onError, int descriptor, short events, const long& timeoutMs,
              pollfd& entry) {
  entry.fd = descriptor;
  entry.events = events;
  entry.revents = 0;
  PollDescriptors(onError, &entry, 1, timeoutMs);
  return (entry.revents & events) != 0;
}

}  // namespace

bool PollDescriptors(const poll_error_handler_t& onError, pollfd* entries, nfds_t count,
                     const long& timeoutMs) {
  for (;;) {
    // checked_cast throws before polling when the limit does not fit an int.
    const int ready = ::poll(entries, count, util::checked_cast<int>(timeoutMs));
    if (ready != -1) return ready != 0;
    const int error = errno;
    if (error == EINTR || error == EAGAIN) continue;
    // poll filled nothing: events left from an earlier call must not read as this one's answer.
    for (nfds_t i = 0; i < count; ++i) entries[i].revents = 0;
    onError(error);
    // True here does not mean a descriptor is ready: callers must look at revents, which are all
    // zero.
    return true;
  }
}

bool WaitForRead(const poll_error_handler_t& onError, int descriptor, const long& timeoutMs, pollfd& entry) {
  return wait_for(onError, descriptor, POLLIN, timeoutMs, entry);
}

bool WaitForWrite(const poll_error_handler_t& onError, int descriptor, const long& timeoutMs, pollfd& entry) {
  return wait_for(onError, descriptor, kWriteEvents, timeoutMs, entry);
}

bool PollDescriptorMap(const poll_error_handler_t& onError, const std::unordered_map<int, short>& requests,
                       const long& timeoutMs, std::vector<pollfd>& entries) {
  // Entries already in the vector stay and are polled too; reserving first avoids repeated
  // reallocation while appending.
  entries.reserve(entries.size() + requests.size());
  for (const auto& request : requests) entries.push_back(pollfd{request.first, request.second, 0});
  return PollDescriptors(onError, entries.data(), entries.size(), timeoutMs);
}

void CheckPipePollErrors(const pollfd& entry) {
  if ((entry.revents & POLLERR) != 0) throw exc::runtime_exc_t(pipe_error_format().c_str(), "POLLERR");
  if ((entry.revents & POLLNVAL) != 0) throw exc::runtime_exc_t(pipe_error_format().c_str(), "POLLNVAL");
}

}  // namespace posix
