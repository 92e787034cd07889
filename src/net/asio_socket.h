#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/error_code.hpp>

#include <sys/socket.h>

// The socket helpers for a Boost.Asio TCP socket, kept apart so that only their users compile Asio.
namespace io {
namespace net {

// SO_KEEPALIVE on the socket's native descriptor (see net/socket_options.h).
void EnableKeepAlive(boost::asio::ip::tcp::socket& socket);

// ConnectWithTimeout on the socket's native descriptor: the empty code on success, else the
// attempt's errno in the system category.
boost::system::error_code ConnectSocket(const boost::shared_ptr<boost::asio::ip::tcp::socket>& socket,
                                        const sockaddr* address, socklen_t length);

}  // namespace net
}  // namespace io
