/*
 * Tests the TCP connect functions against real loopback sockets: a port that is only bound
 * refuses, one that listens accepts, and a silent listener from the test support lets attempts
 * time out. ConnectToEndpoint tries one endpoint with the configured retries, pauses and timeout;
 * SequentialConnect walks a list until one endpoint connects; ConcurrentConnect tries the distinct
 * addresses at once and keeps the first that connects; Connect picks between those two by a flag
 * and the endpoint count. The tests also check log lines, error texts, what the availability cache
 * learns, perf events per attempt and, by counting open descriptors, that losing sockets are
 * closed.
 */
#include "net/endpoint_connect.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/name_resolution.h"
#include "net_test_support.h"
#include "perf/perf_events.h"
#include "perf/perf_test_support.h"
#include "perflog/perf_facade.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"

namespace {

using io::net::CNetworkEndpoint;
using io::net::tcp_socket_ptr_t;
using net_test::bind_loopback;
using net_test::connect_options_t;
using net_test::load_connect_options;
using net_test::silent_listener_t;
using net_test::socket_fd_t;

typedef std::chrono::steady_clock clock_type;

// Elapsed time in fractional seconds on the steady clock, so wall-clock changes can't distort the
// timing checks.
double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Port read back from a bound address, used to build endpoints that reach that socket.
int32_t port_of(const io::net::SSockAddrStorage& address) { return io::net::GetSockAddrPort(address.Get()); }

// A port of `host` where nothing listens: the socket holding it is bound only, so connects are refused.
class refusing_port_t {
 public:
  // holder is declared before port, so its descriptor exists when port's initializer binds it; the
  // port is then read back from the bound address.
  explicit refusing_port_t(const std::string& host = "127.0.0.1")
      : port(port_of(bind_loopback(holder.fd, -1, host))) {}
  socket_fd_t holder;
  int32_t port;
};

class listening_port_t {
 public:
  // Same as refusing_port_t, but with a backlog of 16 the socket listens, so connects to port
  // succeed.
  explicit listening_port_t(const std::string& host = "127.0.0.1")
      : port(port_of(bind_loopback(holder.fd, 16, host))) {}
  socket_fd_t holder;
  int32_t port;
};

// Counts entries of /proc/self/fd; fixed extras such as "." and ".." and the directory's own
// descriptor appear in every call, so they cancel in the differences the tests compare.
std::size_t open_descriptors() {
  std::size_t count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

class EndpointConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loads default connect options before each test so settings from an earlier test don't carry
    // over.
    load_connect_options(connect_options_t());
    // The context opens its reactor's descriptors with its first socket; counts start after that.
    boost::asio::ip::tcp::socket first(*context_);
    // The socket closes when SetUp returns, leaving only the reactor's descriptors, which later
    // counts take as their baseline.
    first.open(boost::asio::ip::tcp::v4());
  }

  const io::net::io_context_ptr_t context_ = boost::make_shared<boost::asio::io_context>();
  // Empty pointer, passed where a test wants no availability cache.
  const io::net::availability_cache_ptr_t no_cache_;
};

// Endpoint text as it appears in error and log messages: host, colon, port.
std::string endpoint_text(const std::string& host, int32_t port) { return host + ":" + std::to_string(port); }

TEST_F(EndpointConnect, RefusingAddressIsTriedEachAttemptWithPausesThenFails) {
  connect_options_t options;
  // Three attempts with 1 s pauses between them give three "Trying" and three status lines, two
  // retry warnings and at least 2 s in total.
  options.retry_count = 3;
  options.retry_interval_sec = 1;
  load_connect_options(options);
  refusing_port_t refusing;
  const std::string text = endpoint_text("127.0.0.1", refusing.port);
  log_lines_t lines;

  const auto start = clock_type::now();
  // The thrown text names the endpoint and the error of the last attempt.
  EXPECT_EQ("Failed to connect to the endpoint [" + text + "]. Connection refused", what_of([&] {
              io::net::ConnectToEndpoint(context_, CNetworkEndpoint("127.0.0.1", refusing.port));
            }));
  EXPECT_GE(seconds_since(start), 2.0);

  EXPECT_EQ(std::vector<std::string>(3, "         | Trying to connect to the endpoint [" + text + "]"),
            lines.With("Trying to connect"));
  EXPECT_EQ(std::vector<std::string>(3, "         |   Connection status: system:111 ( Connection refused )."),
            lines.With("Connection status"));
  EXPECT_EQ(std::vector<std::string>(2, "         | WARN|Connect: retry initiated, waiting for [1] sec..."),
            lines.With("retry initiated"));
}

TEST_F(EndpointConnect, SilentAddressTimesOutAfterTheConfiguredSeconds) {
  connect_options_t options;
  // With a 1 s timeout the failure must come after about a second, with 0.9 s allowing for timer
  // slack, and well before 3 s.
  options.timeout_sec = 1;
  load_connect_options(options);
  silent_listener_t silent;
  const int32_t port = port_of(silent.address);

  const auto start = clock_type::now();
  EXPECT_EQ(
      "Failed to connect to the endpoint [" + endpoint_text("127.0.0.1", port) + "]. Connection timed out",
      what_of([&] { io::net::ConnectToEndpoint(context_, CNetworkEndpoint("127.0.0.1", port)); }));
  const double elapsed = seconds_since(start);
  EXPECT_GE(elapsed, 0.9);
  EXPECT_LT(elapsed, 3.0);
}

TEST_F(EndpointConnect, LocalhostConnects) {
  listening_port_t listening;
  const tcp_socket_ptr_t socket =
      io::net::ConnectToEndpoint(context_, CNetworkEndpoint("localhost", listening.port));
  ASSERT_TRUE(socket && socket->is_open());
  EXPECT_EQ(listening.port, socket->remote_endpoint().port());
  EXPECT_TRUE(socket->remote_endpoint().address().is_loopback());
}

TEST_F(EndpointConnect, PortBeyondSixteenBitsIsRefusedNotCut) {
  listening_port_t listening;
  // 65536 + port would reach the listener if it were cut to 16 bits.
  const int32_t port = 65536 + listening.port;
  // For a listener on port 40000 the endpoint asks for 105536; the expected text shows it refused
  // with that number as given, and -1 is refused the same way.
  EXPECT_EQ("Invalid endpoint port [" + std::to_string(port) + "].",
            what_of([&] { io::net::ConnectToEndpoint(context_, CNetworkEndpoint("127.0.0.1", port)); }));
  EXPECT_EQ("Invalid endpoint port [-1].",
            what_of([&] { io::net::ConnectToEndpoint(context_, CNetworkEndpoint("127.0.0.1", -1)); }));
}

TEST_F(EndpointConnect, CacheLearnsWhichAddressesAnswered) {
  refusing_port_t refusing("127.0.0.2");
  listening_port_t listening("127.0.0.3");
  const auto cache = boost::make_shared<io::net::CIpAvailabilityCache>();
  EXPECT_ANY_THROW(
      io::net::ConnectToEndpoint(context_, CNetworkEndpoint("127.0.0.2", refusing.port), 0, cache));
  EXPECT_TRUE(io::net::ConnectToEndpoint(context_, CNetworkEndpoint("127.0.0.3", listening.port), 0, cache));

  std::vector<io::net::SAddrInfo> infos;
  for (const char* host : {"127.0.0.2", "127.0.0.9", "127.0.0.3"}) {
    // Port 80 differs from the ports that were tried, yet the marks still apply, so the cache
    // matches by address alone.
    infos.push_back(io::net::GetAddrInfoFromName(host, 80, SOCK_STREAM, IPPROTO_TCP).front());
  }
  cache->SortByAvailability(infos);
  std::vector<std::string> order;
  for (const io::net::SAddrInfo& info : infos) order.push_back(io::net::AddrInfoToString(info));
  EXPECT_EQ((std::vector<std::string>{"127.0.0.3", "127.0.0.9", "127.0.0.2"}), order);
}

TEST_F(EndpointConnect, AttemptsWriteSocketEventsWhenTheirGroupIsEnabled) {
  scoped_temp_dir_t dir;
  ::chmod(dir.path().c_str(), 0700);
  const std::string path = dir.file("net.bin");
  // Enables the event group the connect attempts write to, then starts writing events to path.
  perf::GetPerfFacade().GetEventSet().EnableGroup(0x1500);
  perf::GetPerfFacade().Start(path, 1 << 16);

  refusing_port_t refusing;
  listening_port_t listening;
  EXPECT_ANY_THROW(io::net::ConnectToEndpoint(context_, CNetworkEndpoint("127.0.0.1", refusing.port)));
  const tcp_socket_ptr_t socket =
      io::net::ConnectToEndpoint(context_, CNetworkEndpoint("127.0.0.1", listening.port));
  // Flushes pending events and drops the writer before path is read so the file holds every event,
  // then clears the event set again.
  perf::Flush();
  perf::GetPerfFacade().DropWriter();
  perf::GetPerfFacade().GetEventSet().Clear();

  std::vector<perf_test::record_t> events;
  for (const perf_test::record_t& record : perf_test::read_records(path)) {
    // Keeps only the connect events, whose ids lie from 5396 to 5398.
    if (record.header.id >= 5396 && record.header.id <= 5398) events.push_back(record);
  }
  // Two attempts give two events each: the refused one gives 5396 then 5398 with the error text,
  // the connected one 5396 then 5397 with only the descriptor.
  ASSERT_EQ(4u, events.size());
  using perf_test::arg_int32;
  using perf_test::arg_text;
  // The refused socket's descriptor, as the first event gives it.
  int32_t refused_fd = 0;
  // The refused socket isn't reachable from the test, so its descriptor is taken from the four
  // bytes after the payload's first byte, where arg_int32's value sits in the expected payload.
  std::memcpy(&refused_fd, events[0].payload.data() + 1, sizeof refused_fd);
  EXPECT_EQ(5396, events[0].header.id);
  EXPECT_EQ(arg_int32(refused_fd) + arg_text(endpoint_text("127.0.0.1", refusing.port)), events[0].payload);
  EXPECT_EQ(5398, events[1].header.id);
  EXPECT_EQ(arg_int32(refused_fd) + arg_text("Connection refused"), events[1].payload);
  EXPECT_EQ(5396, events[2].header.id);
  EXPECT_EQ(arg_int32(socket->native_handle()) + arg_text(endpoint_text("127.0.0.1", listening.port)),
            events[2].payload);
  EXPECT_EQ(5397, events[3].header.id);
  EXPECT_EQ(arg_int32(socket->native_handle()), events[3].payload);
}

TEST_F(EndpointConnect, SequentialConnectTakesTheFirstEndpointThatConnects) {
  refusing_port_t refusing;
  listening_port_t listening;
  const std::vector<CNetworkEndpoint> endpoints = {CNetworkEndpoint("127.0.0.1", refusing.port),
                                                   CNetworkEndpoint("127.0.0.1", listening.port)};
  CNetworkEndpoint connected;
  // The refused first endpoint is passed over, and connected is set to the one that worked.
  const tcp_socket_ptr_t socket = io::net::SequentialConnect(context_, endpoints, connected, 0, no_cache_);
  ASSERT_TRUE(socket && socket->is_open());
  EXPECT_EQ(listening.port, socket->remote_endpoint().port());
  EXPECT_EQ(endpoints[1], connected);
}

TEST_F(EndpointConnect, SequentialConnectFailsWithTheLastEndpointsFailure) {
  refusing_port_t first;
  refusing_port_t last("127.0.0.2");
  const std::vector<CNetworkEndpoint> endpoints = {CNetworkEndpoint("127.0.0.1", first.port),
                                                   CNetworkEndpoint("127.0.0.2", last.port)};
  CNetworkEndpoint connected;
  // Once every endpoint has failed, the thrown error is the last endpoint's and connected stays
  // empty.
  EXPECT_EQ(
      "Failed to connect to the endpoint [" + endpoint_text("127.0.0.2", last.port) + "]. Connection refused",
      what_of([&] { io::net::SequentialConnect(context_, endpoints, connected, 0, no_cache_); }));
  EXPECT_TRUE(connected.IsEmpty());

  // An empty list fails at once in both the sequential and the concurrent form, with the same
  // message.
  EXPECT_EQ("Failed to connect to endpoints [].", what_of([&] {
              io::net::SequentialConnect(context_, std::vector<CNetworkEndpoint>(), connected, 0, no_cache_);
            }));
  EXPECT_EQ("Failed to connect to endpoints [].", what_of([&] {
              io::net::ConcurrentConnect(context_, std::vector<CNetworkEndpoint>(), connected, 0, no_cache_);
            }));
}

TEST_F(EndpointConnect, ConnectGoesConcurrentOnlyForFlagTwoAndSeveralEndpoints) {
  refusing_port_t refusing;
  const CNetworkEndpoint endpoint("127.0.0.1", refusing.port);
  const std::string text = endpoint_text("127.0.0.1", refusing.port);
  const std::string sequential = "Failed to connect to the endpoint [" + text + "]. Connection refused";
  // The concurrent form words its failure differently, which shows which path Connect took.
  const std::string concurrent = "Cannot connect to [" + text + "]. Error: system:111 (Connection refused)";
  CNetworkEndpoint connected;
  const std::vector<CNetworkEndpoint> one = {endpoint};
  const std::vector<CNetworkEndpoint> two = {endpoint, endpoint};
  // One endpoint stays sequential even with flag 2; with two endpoints flag 1 and the default stay
  // sequential while flags 2 and 0xFF go concurrent.
  EXPECT_EQ(sequential, what_of([&] { io::net::Connect(context_, one, connected, 2, no_cache_); }));
  EXPECT_EQ(sequential, what_of([&] { io::net::Connect(context_, two, connected, 1, no_cache_); }));
  EXPECT_EQ(sequential, what_of([&] { io::net::Connect(context_, two, connected); }));
  EXPECT_EQ(concurrent, what_of([&] { io::net::Connect(context_, two, connected, 2, no_cache_); }));
  EXPECT_EQ(concurrent, what_of([&] { io::net::Connect(context_, two, connected, 0xFF, no_cache_); }));
}

TEST_F(EndpointConnect, ConcurrentConnectReturnsTheOnlyAnsweringCandidate) {
  refusing_port_t refusing;  // the port is free on every loopback address but its own
  listening_port_t listening("127.0.0.4");
  const std::vector<CNetworkEndpoint> endpoints = {CNetworkEndpoint("127.0.0.2", refusing.port),
                                                   CNetworkEndpoint("127.0.0.3", refusing.port),
                                                   CNetworkEndpoint("127.0.0.4", listening.port)};
  // Counted after the listeners exist, so growth of one is the returned socket alone: the losing
  // candidates' sockets must be closed by the time ConcurrentConnect returns.
  const std::size_t descriptors_before = open_descriptors();
  CNetworkEndpoint connected;
  const tcp_socket_ptr_t socket = io::net::ConcurrentConnect(context_, endpoints, connected, 0, no_cache_);
  ASSERT_TRUE(socket && socket->is_open());
  EXPECT_EQ(endpoints[2], connected);
  EXPECT_EQ("127.0.0.4", socket->remote_endpoint().address().to_string());
  EXPECT_EQ(descriptors_before + 1, open_descriptors());
}

TEST_F(EndpointConnect, ConcurrentConnectWithoutWinnerReportsEveryCandidate) {
  refusing_port_t refusing;
  const std::vector<CNetworkEndpoint> endpoints = {CNetworkEndpoint("127.0.0.2", refusing.port),
                                                   CNetworkEndpoint("127.0.0.3", refusing.port)};
  const std::string first = endpoint_text("127.0.0.2", refusing.port);
  const std::string second = endpoint_text("127.0.0.3", refusing.port);
  log_lines_t lines;
  CNetworkEndpoint connected;
  // Without a winner the thrown error is the first candidate's, while the log gets one status line
  // for each candidate.
  EXPECT_EQ("Cannot connect to [" + first + "]. Error: system:111 (Connection refused)",
            what_of([&] { io::net::ConcurrentConnect(context_, endpoints, connected, 0, no_cache_); }));
  EXPECT_EQ((std::vector<std::string>{"         |   Connection [" + first + "] status: Cannot connect to [" +
                                          first + "]. Error: system:111 (Connection refused).",
                                      "         |   Connection [" + second + "] status: Cannot connect to [" +
                                          second + "]. Error: system:111 (Connection refused)."}),
            lines.With("] status: "));
}

TEST_F(EndpointConnect, ConcurrentConnectTriesOneAddressOnceWhateverItsPorts) {
  listening_port_t first;
  listening_port_t second;
  const std::vector<CNetworkEndpoint> endpoints = {CNetworkEndpoint("127.0.0.1", first.port),
                                                   CNetworkEndpoint("127.0.0.1", second.port)};
  log_lines_t lines;
  CNetworkEndpoint connected;
  const tcp_socket_ptr_t socket = io::net::ConcurrentConnect(context_, endpoints, connected, 0, no_cache_);
  EXPECT_EQ(first.port, socket->remote_endpoint().port());
  EXPECT_EQ(endpoints[0], connected);
  EXPECT_EQ(std::vector<std::string>{"         | Trying to connect to the endpoint [" +
                                     endpoint_text("127.0.0.1", first.port) + "]"},
            lines.With("Trying to connect"));
}

TEST_F(EndpointConnect, ConcurrentWinnerEndsAStuckAttemptAtOnce) {
  connect_options_t options;
  options.timeout_sec = 10;
  load_connect_options(options);
  silent_listener_t stuck("127.0.0.2");
  listening_port_t answering("127.0.0.3");
  const std::vector<CNetworkEndpoint> endpoints = {CNetworkEndpoint("127.0.0.2", port_of(stuck.address)),
                                                   CNetworkEndpoint("127.0.0.3", answering.port)};
  const auto cache = boost::make_shared<io::net::CIpAvailabilityCache>();
  const std::size_t descriptors_before = open_descriptors();
  const auto start = clock_type::now();
  CNetworkEndpoint connected;
  const tcp_socket_ptr_t socket = io::net::ConcurrentConnect(context_, endpoints, connected, 0, cache);
  EXPECT_LT(seconds_since(start), 3.0);
  EXPECT_EQ(endpoints[1], connected);
  EXPECT_EQ(answering.port, socket->remote_endpoint().port());
  EXPECT_EQ(descriptors_before + 1, open_descriptors());
}

TEST_F(EndpointConnect, ConcurrentCandidateMayWinOnItsSecondAttempt) {
  connect_options_t options;
  // Two attempts, 1 s apart.
  options.retry_count = 2;
  options.retry_interval_sec = 1;
  load_connect_options(options);
  socket_fd_t late;
  // Bound but not yet listening, so the first attempt is refused.
  const int32_t port = port_of(bind_loopback(late.fd, -1));
  // Refused at first; listening well before the second attempt, one second later.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The port listens after 300 ms, so the retry a second after the first attempt connects.
    listen(late.fd, 4);
  });
  CNetworkEndpoint connected;
  const std::vector<CNetworkEndpoint> endpoints = {CNetworkEndpoint("127.0.0.1", port)};
  tcp_socket_ptr_t socket;
  EXPECT_NO_THROW(socket = io::net::ConcurrentConnect(context_, endpoints, connected, 0, no_cache_));
  opener.join();
  ASSERT_TRUE(socket && socket->is_open());
  EXPECT_EQ(endpoints[0], connected);
}

}  // namespace
