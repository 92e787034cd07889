/*
 * Tests the connect helpers against real loopback sockets and the socket option helpers against
 * valid and invalid descriptors. connect_timed wraps each ConnectWithTimeout call and returns its
 * result, its errno and the elapsed wall time. The tests then check success and refusal, timeouts
 * under the configured seconds, and that the descriptor's file status flags read the same
 * afterwards. They also check the seconds-to-milliseconds conversion, the error codes from the
 * asio-socket connect, and the exact messages that failing option calls throw.
 */
#include "net/socket_connect_helper.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/make_shared.hpp>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "exc/errno_exc.h"
#include "net/asio_socket.h"
#include "net/socket_address.h"
#include "net/socket_options.h"
#include "net_test_support.h"

namespace {

using io::net::SSockAddrStorage;
using net_test::bind_loopback;
using net_test::silent_listener_t;
using net_test::socket_fd_t;

// One connect outcome: the call's return value, the errno saved right after it, and the elapsed
// seconds for the timeout tests.
struct Attempt {
  int result;
  int error;
  double seconds;
};

Attempt connect_timed(int fd, const SSockAddrStorage& address) {
  const auto start = std::chrono::steady_clock::now();
  const int result =
      io::net::ConnectWithTimeout(fd, address.Get(), io::net::GetSockAddrLength(address.Get()));
  // errno is read before anything else runs, so no later call can change the value the tests
  // compare.
  const int error = errno;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return {result, error, elapsed.count()};
}

TEST(SocketConnect, TimeOutSecondsBecomePollMilliseconds) {
  struct Case {
    int32_t seconds;
    int milliseconds;
  };
  // Negative seconds, even INT_MIN, become -1. Other values are multiplied by 1000 until the
  // product would pass INT_MAX: 2147483 gives 2147483000, but 2147484 would give 2147484000, so it
  // saturates to INT_MAX.
  const Case cases[] = {{-1, -1},           {INT_MIN, -1},     {0, 0}, {2, 2000}, {2147483, 2147483000},
                        {2147484, INT_MAX}, {INT_MAX, INT_MAX}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.milliseconds, io::net::CSocketConnectHelper::ToPollTimeoutMs(c.seconds)) << c.seconds;
  }
}

TEST(SocketConnect, ConnectsToALoopbackListenerAndRestoresTheFlags) {
  socket_fd_t listener;
  // The 4 here, unlike the -1 in the refused tests, gives a port that accepts the connection, as
  // the expected result 0 shows.
  const SSockAddrStorage address = bind_loopback(listener.fd, 4);
  socket_fd_t client;
  const int flags_before = fcntl(client.fd, F_GETFL);
  const Attempt attempt = connect_timed(client.fd, address);
  EXPECT_EQ(0, attempt.result);
  EXPECT_EQ(0, attempt.error);
  // The helper changes the descriptor's flags to connect, so comparing them with the value from
  // before shows it put them back.
  EXPECT_EQ(flags_before, fcntl(client.fd, F_GETFL));
}

TEST(SocketConnect, ClosedPortIsRefusedAndTheFlagsAreRestored) {
  socket_fd_t closed;
  // With -1 the bound port refuses connections, which the expected ECONNREFUSED shows.
  const SSockAddrStorage address = bind_loopback(closed.fd, -1);
  socket_fd_t client;
  const int flags_before = fcntl(client.fd, F_GETFL);
  const Attempt attempt = connect_timed(client.fd, address);
  EXPECT_EQ(-1, attempt.result);
  EXPECT_EQ(ECONNREFUSED, attempt.error);
  EXPECT_EQ(flags_before, fcntl(client.fd, F_GETFL));
}

TEST(SocketConnect, SilentListenerTimesOutAtOnceWithZero) {
  silent_listener_t silent;
  // A zero-second setting gives ETIMEDOUT without waiting, so the whole attempt must take under
  // half a second.
  net_test::set_socket_connection_timeout_sec(0);
  socket_fd_t client;
  const Attempt attempt = connect_timed(client.fd, silent.address);
  EXPECT_EQ(-1, attempt.result);
  EXPECT_EQ(ETIMEDOUT, attempt.error);
  EXPECT_LT(attempt.seconds, 0.5);
}

TEST(SocketConnect, SilentListenerTimesOutAfterTheConfiguredSeconds) {
  silent_listener_t silent;
  net_test::set_socket_connection_timeout_sec(2);
  socket_fd_t client;
  const Attempt attempt = connect_timed(client.fd, silent.address);
  EXPECT_EQ(-1, attempt.result);
  EXPECT_EQ(ETIMEDOUT, attempt.error);
  // The bounds around 2 seconds leave room for scheduling delay either way.
  EXPECT_GE(attempt.seconds, 1.9);
  EXPECT_LT(attempt.seconds, 3.5);
}

TEST(SocketConnect, DescriptorWithoutFlagsIsReportedAndConnectFails) {
  logging_test::log_capture_t capture;
  const SSockAddrStorage address = net_test::ipv4_sockaddr("127.0.0.1", 9);
  // errno is cleared first, so EBADF can only come from the call below.
  errno = 0;
  // Descriptor -1 makes reading the flags fail, so the connect is never tried. The failure is
  // logged, and EBADF stays in errno.
  EXPECT_EQ(-1, io::net::ConnectWithTimeout(-1, address.Get(), sizeof(sockaddr_in)));
  EXPECT_EQ(EBADF, errno);
  EXPECT_EQ(
      std::vector<std::string>{
          "         | Cannot get socket flags for non-blocking mode for socket connecting. "
          "Reason: [Bad file descriptor]"},
      net_test::lines_with(capture, "Cannot get socket flags"));
}

TEST(SocketConnect, AsioSocketConnectGivesSystemErrorCodes) {
  boost::asio::io_context context;
  socket_fd_t listener;
  const SSockAddrStorage address = bind_loopback(listener.fd, 4);
  auto socket = boost::make_shared<boost::asio::ip::tcp::socket>(context);
  socket->open(boost::asio::ip::tcp::v4());
  // ConnectSocket returns an error_code, and an empty one converts to false. So false here means
  // the connect succeeded.
  EXPECT_FALSE(io::net::ConnectSocket(socket, address.Get(), sizeof(sockaddr_in)));
  io::net::EnableKeepAlive(*socket);

  socket_fd_t closed;
  const SSockAddrStorage closed_address = bind_loopback(closed.fd, -1);
  auto refused = boost::make_shared<boost::asio::ip::tcp::socket>(context);
  refused->open(boost::asio::ip::tcp::v4());
  const boost::system::error_code code =
      io::net::ConnectSocket(refused, closed_address.Get(), sizeof(sockaddr_in));
  EXPECT_EQ(ECONNREFUSED, code.value());
  // The code must be in the system category so its value can be compared with errno constants such
  // as ECONNREFUSED.
  EXPECT_EQ(&boost::system::system_category(), &code.category());
}

TEST(SocketOptions, SetAndReadOptionsOrNameTheFailure) {
  socket_fd_t v6(AF_INET6);
  socket_fd_t v4(AF_INET);
  // An IPv6 socket may not open on hosts without IPv6, so its checks run only when the descriptor
  // is valid.
  if (v6.fd >= 0) {
    EXPECT_EQ(AF_INET6, io::net::GetSocketFamily(v6.fd));
    io::net::SetIPv6Only(v6.fd, true);
    int value = 0;
    socklen_t length = sizeof value;
    getsockopt(v6.fd, IPPROTO_IPV6, IPV6_V6ONLY, &value, &length);
    EXPECT_EQ(1, value);
  }
  EXPECT_EQ(AF_INET, io::net::GetSocketFamily(v4.fd));
  io::net::EnableKeepAlive(v4.fd);
  int keep_alive = 0;
  socklen_t length = sizeof keep_alive;
  getsockopt(v4.fd, SOL_SOCKET, SO_KEEPALIVE, &keep_alive, &length);
  EXPECT_EQ(1, keep_alive);

  // The keep-alive failure reports only the numeric code. The other two helpers put the system's
  // error text first, then a newline and their own context.
  const std::string bad_fd = posix::errno_exc_t::GetErrorText(EBADF);
  EXPECT_EQ("Unable to update socket keep-alive settings. Error code: [" + std::to_string(EBADF) + "].",
            what_of([] { io::net::EnableKeepAlive(-1); }));
  EXPECT_EQ(bad_fd + "\nCan't set IPV6_V6ONLY socket option to false",
            what_of([] { io::net::SetIPv6Only(-1, false); }));
  EXPECT_EQ(bad_fd + "\ngetsockopt failed on trying to detect address family for socket",
            what_of([] { io::net::GetSocketFamily(-1); }));
}

}  // namespace
