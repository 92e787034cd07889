/*
 * Passes a Boost.Asio TCP socket's native descriptor to the descriptor-level helpers for
 * keep-alive and timed connect.
 */
#include "net/asio_socket.h"

#include <cerrno>

#include "net/socket_connect_helper.h"
#include "net/socket_options.h"

namespace io {
namespace net {

void EnableKeepAlive(boost::asio::ip::tcp::socket& socket) { EnableKeepAlive(socket.native_handle()); }

boost::system::error_code ConnectSocket(const boost::shared_ptr<boost::asio::ip::tcp::socket>& socket,
                                        const sockaddr* address, socklen_t length) {
  if (ConnectWithTimeout(socket->native_handle(), address, length) == 0) {
    return boost::system::error_code();
  }
  // errno is read straight after the failed connect, before any other call can overwrite it.
  return boost::system::error_code(errno, boost::system::system_category());
}

}  // namespace net
}  // namespace io
