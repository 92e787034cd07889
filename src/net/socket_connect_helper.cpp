/*
 * Bounds a connect with a poll time-out. The helper switches the descriptor to non-blocking in its
 * constructor and restores the saved flags in its destructor. Connect starts the attempt, Wait
 * polls for writability, and SO_ERROR gives the final outcome. ConnectWithTimeout scopes one
 * helper and turns its (result, error) pair back into the usual return value and errno.
 */
#include "net/socket_connect_helper.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <climits>

#include "exc/errno_exc.h"
#include "logging/standard_sections.h"
#include "options/agent_options.h"
#include "text/format_text.h"

namespace io {
namespace net {

namespace {

// An interrupted poll is retried with the full time-out again, but no more than 10 polls are made
// in all.
const int kMaxPolls = 10;

std::string Reason(const char* format, int error) {
  return util::format_text(format, posix::errno_exc_t::GetErrorText(error));
}

}  // namespace

CSocketConnectHelper::CSocketConnectHelper(int descriptor) : m_descriptor(descriptor), m_savedFlags(-1) {
  const int flags = fcntl(m_descriptor, F_GETFL);
  if (flags == -1) {
    logging::default_section().info(
        Reason("Cannot get socket flags for non-blocking mode for socket connecting. Reason: [%1]", errno));
    // m_savedFlags stays -1, so the destructor leaves the flags alone.
    return;
  }
  if (fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK) == -1) {
    logging::default_section().info(
        Reason("Cannot set socket to non-blocking mode for socket connecting. Reason: [%1]", errno));
    return;
  }
  m_savedFlags = flags;
}

CSocketConnectHelper::~CSocketConnectHelper() {
  if (m_savedFlags != -1 && fcntl(m_descriptor, F_SETFL, m_savedFlags) == -1) {
    logging::default_section().error(
        Reason("Cannot restore socket flags for socket connecting. Reason: [%1]", errno));
  }
}

std::pair<int, int> CSocketConnectHelper::Connect(const sockaddr* address, socklen_t length) {
  const int result = connect(m_descriptor, address, length);
  if (result == 0) {
    return {0, 0};
  }
  const int error = errno;
  // EINPROGRESS or EAGAIN means the attempt is still under way. Any other error, including one
  // from a descriptor left blocking, is returned at once.
  if (error != EINPROGRESS && error != EAGAIN) {
    return {result, error};
  }
  if (!Wait()) {
    return {-1, ETIMEDOUT};
  }
  int so_error = 0;
  socklen_t so_error_length = sizeof so_error;
  // Writability only says the attempt has ended; SO_ERROR tells whether it succeeded, with 0
  // meaning connected.
  if (getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &so_error, &so_error_length) != 0) {
    const int getsockopt_error = errno;
    logging::default_section().error(Reason(
        "Cannot get SO_ERROR socket option after non-blocking connect. Reason: [%1]", getsockopt_error));
    return {-1, getsockopt_error};
  }
  if (so_error != 0) {
    return {-1, so_error};
  }
  return {0, 0};
}

bool CSocketConnectHelper::Wait() {
  const int timeout_ms = ToPollTimeoutMs(CAgentOptions::Instance().GetPosixSocketConnectionTimeoutSec());
  pollfd request;
  request.fd = m_descriptor;
  request.events = POLLOUT;
  for (int poll_count = 1;; ++poll_count) {
    request.revents = 0;
    const int ready = poll(&request, 1, timeout_ms);
    if (ready > 0) {
      return true;
    }
    if (ready == 0) {
      return false;
    }
    const int error = errno;
    // E.g. ten EINTR results in a row end the wait as failed at the tenth poll.
    if ((error != EINTR && error != EAGAIN) || poll_count >= kMaxPolls) {
      logging::default_section().error(
          Reason("poll failed in CSocketConnectHelper::Wait. Reason: [%1]", error));
      return false;
    }
  }
}

int CSocketConnectHelper::ToPollTimeoutMs(int32_t seconds) {
  if (seconds < 0) {
    return -1;
  }
  const int64_t milliseconds = static_cast<int64_t>(seconds) * 1000;
  // E.g. 3,000,000 s gives 3,000,000,000 ms, which is beyond INT_MAX, so 2147483647 is returned.
  return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

int ConnectWithTimeout(int descriptor, const sockaddr* address, socklen_t length) {
  std::pair<int, int> outcome;
  {
    CSocketConnectHelper helper(descriptor);
    outcome = helper.Connect(address, length);
  }
  errno = outcome.second;
  return outcome.first;
}

}  // namespace net
}  // namespace io
