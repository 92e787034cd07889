#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

#include "net/ip_availability_cache.h"
#include "net/network_endpoint.h"

// Connecting a TCP socket to a server named by one or more endpoints. Every attempt is logged,
// measured by the socket performance events (PERFSOCK_PRECONNECT, _POSTCONNECT, _CONNECTFAILURE) and
// reported to the availability cache when one is given, which puts the addresses that answered first
// next time. The attempts per address, the pause between them and the time-out of one attempt come
// from the agent options SocketConnectionRetryCount, SocketConnectionRetryIntervalSec and
// PosixSocketConnectionTimeoutSec.
namespace io {
namespace net {

typedef boost::shared_ptr<boost::asio::ip::tcp::socket> tcp_socket_ptr_t;
typedef boost::shared_ptr<boost::asio::io_context> io_context_ptr_t;
typedef boost::shared_ptr<CIpAvailabilityCache> availability_cache_ptr_t;

// The flag value of Connect that asks for ConcurrentConnect. The other bits are passed on and have no
// effect.
const uint8_t kConnectConcurrently = 2;

// Each resolved address of the endpoint in turn, each with its attempts, until one connects. Fails
// with the resolution's failure, with "Invalid endpoint port [<port>]." for a port outside 0..65535,
// and with "Failed to connect to the endpoint [<host>:<port>]. <last error>" when every address
// failed (the last error stays the resolver's "host not found" when no socket could be opened).
tcp_socket_ptr_t ConnectToEndpoint(const io_context_ptr_t& ioContext, const CNetworkEndpoint& endpoint,
                                   uint8_t flags, const availability_cache_ptr_t& cache);
tcp_socket_ptr_t ConnectToEndpoint(const io_context_ptr_t& ioContext, const CNetworkEndpoint& endpoint);

// The endpoints in list order, skipping those that fail (resolution included); the last endpoint's
// failure is thrown when none connects. `connected` receives the endpoint that connected.
tcp_socket_ptr_t SequentialConnect(const io_context_ptr_t& ioContext,
                                   const std::vector<CNetworkEndpoint>& endpoints,
                                   CNetworkEndpoint& connected, uint8_t flags,
                                   const availability_cache_ptr_t& cache);

// Every distinct address of every endpoint at once, one thread each; the first address (in endpoint
// and resolver order) that connects wins, and its success ends the others' attempts at once. Addresses
// are told apart without their port, so two endpoints of one address are tried once, with the first
// endpoint's port. One endpoint that cannot be resolved fails the whole call. Without a winner each
// failed address is logged and the first one's failure is thrown.
tcp_socket_ptr_t ConcurrentConnect(const io_context_ptr_t& ioContext,
                                   const std::vector<CNetworkEndpoint>& endpoints,
                                   CNetworkEndpoint& connected, uint8_t flags,
                                   const availability_cache_ptr_t& cache);

// ConcurrentConnect when the flags hold kConnectConcurrently and there is more than one endpoint,
// else SequentialConnect.
tcp_socket_ptr_t Connect(const io_context_ptr_t& ioContext, const std::vector<CNetworkEndpoint>& endpoints,
                         CNetworkEndpoint& connected, uint8_t flags, const availability_cache_ptr_t& cache);
tcp_socket_ptr_t Connect(const io_context_ptr_t& ioContext, const std::vector<CNetworkEndpoint>& endpoints,
                         CNetworkEndpoint& connected);

}  // namespace net
}  // namespace io
