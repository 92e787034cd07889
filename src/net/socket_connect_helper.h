#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <utility>

namespace io {
namespace net {

// One connect attempt on a descriptor it does not own: non-blocking from construction to
// destruction, bounded by the agent option PosixSocketConnectionTimeoutSec. A descriptor whose
// flags cannot be read or changed is connected in its current (blocking) mode, without time-out.
class CSocketConnectHelper {
 public:
  explicit CSocketConnectHelper(int descriptor);
  // Restores the flags read at construction.
  ~CSocketConnectHelper();
  CSocketConnectHelper(const CSocketConnectHelper&) = delete;
  CSocketConnectHelper& operator=(const CSocketConnectHelper&) = delete;

  // (result, error): (0, 0) when connected, otherwise the failing result (-1 or connect's own) and
  // the error of the attempt; ETIMEDOUT when the time-out passed first.
  std::pair<int, int> Connect(const sockaddr* address, socklen_t length);
  // Whether the descriptor became writable within the time-out; false on time-out or poll failure.
  bool Wait();

  // The poll time-out in milliseconds for a time-out in seconds: negative means unlimited (-1), and
  // a value beyond the int range is cut to INT_MAX milliseconds rather than wrapped.
  static int ToPollTimeoutMs(int32_t seconds);

 private:
  int m_descriptor;
  int m_savedFlags;
};

// 0 when connected, else the failing result with errno set to the attempt's error. errno is stored
// after the descriptor's flags are restored, so the restoring cannot change it.
int ConnectWithTimeout(int descriptor, const sockaddr* address, socklen_t length);

}  // namespace net
}  // namespace io
