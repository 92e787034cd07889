/*
 * Thin setsockopt and getsockopt wrappers on a raw descriptor; each turns a failure into an
 * exception that carries errno instead of returning an error code.
 */
#include "net/socket_options.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"

namespace io {
namespace net {

void EnableKeepAlive(int descriptor) {
  const int on = 1;
  if (setsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
    throw exc::runtime_exc_t("Unable to update socket keep-alive settings. Error code: [%1].", errno);
  }
}

void SetIPv6Only(int descriptor, bool value) {
  const int option = value ? 1 : 0;
  if (setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &option, sizeof option) != 0) {
    throw posix::errno_exc_t("Can't set IPV6_V6ONLY socket option to %1", value ? "true" : "false", errno);
  }
}

int GetSocketFamily(int descriptor) {
  int family = 0;
  socklen_t length = sizeof family;
  // SO_DOMAIN is a Linux socket option; the value it returns is an address family such as
  // AF_INET6.
  if (getsockopt(descriptor, SOL_SOCKET, SO_DOMAIN, &family, &length) != 0) {
    throw posix::errno_exc_t("getsockopt failed on trying to detect address family for socket", errno);
  }
  return family;
}

}  // namespace net
}  // namespace io
