#pragma once

// Options of a socket descriptor. The forms for a Boost.Asio socket are in net/asio_socket.h.
namespace io {
namespace net {

// SO_KEEPALIVE on; a failure throws exc::runtime_exc_t
// "Unable to update socket keep-alive settings. Error code: [<errno>].".
void EnableKeepAlive(int descriptor);
// IPV6_V6ONLY; a failure throws posix::errno_exc_t "Can't set IPV6_V6ONLY socket option to <true|false>".
void SetIPv6Only(int descriptor, bool value);
// SO_DOMAIN: the family the socket was created with.
int GetSocketFamily(int descriptor);

}  // namespace net
}  // namespace io
