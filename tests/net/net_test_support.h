#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/io_dev.h"
#include "net/socket_address.h"
#include "options/agent_options.h"
#include "support/log_capture.h"
#include "support/memory_receiver.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

#include <gtest/gtest.h>

namespace net_test {

// Sets the process's socket connect time-out as the agent does: through an options file.
inline void set_socket_connection_timeout_sec(int32_t seconds) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("OskelAgentConfig");
  std::ofstream(path) << "PosixSocketConnectionTimeoutSec=" << seconds << "\n";
  CAgentOptions::Instance().Load(path);
}

// A device over bytes in memory; reads deliver at most `readable` bytes in all.
class memory_dev_t : public io::io_dev_t {
 public:
  explicit memory_dev_t(std::vector<unsigned char> content = {}) : bytes(std::move(content)) {}

  size_t read(void* buffer, size_t size) override {
    const size_t limit = std::min(bytes.size(), readable);
    const size_t count = std::min(size, position < limit ? limit - position : 0);
    // An empty vector's data() may be null, and memcpy takes no null pointer even for no bytes.
    if (count > 0) std::memcpy(buffer, bytes.data() + position, count);
    position += count;
    return count;
  }
  size_t write(const void* data, size_t size) override {
    const unsigned char* first = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), first, first + size);
    return size;
  }

  std::vector<unsigned char> bytes;
  size_t position = 0;
  size_t readable = static_cast<size_t>(-1);
};

// The bodies (prefix, tag and text, without time and thread) of the captured log lines that hold `text`.
inline std::vector<std::string> lines_with(const logging_test::log_capture_t& capture,
                                           const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& record : capture.records_with(text)) {
    for (const std::string& line : logging_test::split_lines(record)) {
      if (line.find(text) != std::string::npos) found.push_back(logging_test::body(line));
    }
  }
  return found;
}

using test_child::run_in_child;

// Socket addresses from literals.
inline io::net::SSockAddrStorage ipv4_sockaddr(const std::string& address, uint16_t port) {
  io::net::SSockAddrStorage storage;
  sockaddr_in* in = reinterpret_cast<sockaddr_in*>(storage.Get());
  in->sin_family = AF_INET;
  in->sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &in->sin_addr);
  return storage;
}

inline io::net::SSockAddrStorage ipv6_sockaddr(const std::string& address, uint16_t port, uint32_t scope = 0,
                                               uint32_t flow = 0) {
  io::net::SSockAddrStorage storage;
  sockaddr_in6* in6 = reinterpret_cast<sockaddr_in6*>(storage.Get());
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(port);
  in6->sin6_scope_id = scope;
  in6->sin6_flowinfo = flow;
  inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
  return storage;
}

}  // namespace net_test

namespace net_test {

// The bytes of a 32-bit value as the host stores it.
inline std::vector<unsigned char> host_order_bytes(uint32_t value) {
  std::vector<unsigned char> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

}  // namespace net_test

namespace net_test {

// Replaces the agent options that the connect code reads, all four at once, through an options file.
struct connect_options_t {
  uint32_t retry_count = 1;
  uint32_t retry_interval_sec = 1;
  int32_t timeout_sec = -1;
  uint32_t resolve_preference = 0;
};

inline void load_connect_options(const connect_options_t& options) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("OskelAgentConfig");
  std::ofstream(path) << "SocketConnectionRetryCount=" << options.retry_count << "\n"
                      << "SocketConnectionRetryIntervalSec=" << options.retry_interval_sec << "\n"
                      << "PosixSocketConnectionTimeoutSec=" << options.timeout_sec << "\n"
                      << "EndpointResolvePreference=" << options.resolve_preference << "\n";
  CAgentOptions::Instance().Load(path);
}

class socket_fd_t {
 public:
  explicit socket_fd_t(int family = AF_INET) : fd(socket(family, SOCK_STREAM, 0)) {}
  ~socket_fd_t() {
    if (fd >= 0) close(fd);
  }
  socket_fd_t(const socket_fd_t&) = delete;
  socket_fd_t& operator=(const socket_fd_t&) = delete;
  int fd;
};

// A socket bound to a free port of a loopback address: listening with `backlog`, or only bound (so
// that connects to it are refused) when negative.
inline io::net::SSockAddrStorage bind_loopback(int fd, int backlog, const std::string& host = "127.0.0.1") {
  io::net::SSockAddrStorage address = ipv4_sockaddr(host, 0);
  EXPECT_EQ(0, bind(fd, address.Get(), sizeof(sockaddr_in)));
  socklen_t length = sizeof(sockaddr_in);
  EXPECT_EQ(0, getsockname(fd, address.Get(), &length));
  if (backlog >= 0) {
    EXPECT_EQ(0, listen(fd, backlog));
  }
  return address;
}

// A listener whose accept queue is full and never drained: later SYNs are dropped, so a connect
// to it neither succeeds nor fails until its time-out.
class silent_listener_t {
 public:
  explicit silent_listener_t(const std::string& host = "127.0.0.1")
      : address(bind_loopback(listener.fd, 0, host)) {
    for (int i = 0; i < 8; ++i) {
      fillers.emplace_back(new socket_fd_t());
      const int fd = fillers.back()->fd;
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      if (connect(fd, address.Get(), sizeof(sockaddr_in)) == 0) continue;
      pollfd request = {fd, POLLOUT, 0};
      if (poll(&request, 1, 300) == 0) {
        fillers.pop_back();
        return;
      }
    }
    ADD_FAILURE() << "the listener never stopped answering";
  }

  socket_fd_t listener;
  io::net::SSockAddrStorage address;
  std::vector<std::unique_ptr<socket_fd_t>> fillers;
};

}  // namespace net_test
