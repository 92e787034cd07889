#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "io/io_dev.h"

// The handshake both ends of the agent's protocol run right after a connection is made. Each end
// sends an eight-byte compatibility word in host byte order: bits 0-15 the protocol marker 0x5AAF,
// bits 16-31 zero, bits 32-63 its feature mask. A word without the marker comes from an older peer
// that sends its version (four 16-bit parts) instead; such a peer is served in legacy mode with no
// shared features. The server then confirms with an int32 accept value (1 accepts, 0 rejects).
//
//   client                         server
//   word          ------------->
//                 <-------------   word
//                 <-------------   int32 1
//   int32 1       ------------->   (only after a 0; the server never reads it)
//
// Every transfer is exact: a short one fails with the binary stream's "received less bytes" or
// "written less bytes" text, and no word is judged from part of its bytes. Failures carry the trace
// entry "Compatibility check failed.". The device must not be used by anybody else meanwhile.
class CProtocolCompatibility {
 public:
  static constexpr uint16_t kProtocolMarker = 0x5AAF;
  static constexpr uint32_t kFeatures = 0x1F;

  // The server side: returns the features shared with the client, 0 for a legacy client.
  static uint32_t AcceptClient(const boost::shared_ptr<io::io_dev_t>& device);
  // The client side: returns the features shared with the server, 0 for a legacy server and after a
  // rejection.
  static uint32_t ConnectToServer(const boost::shared_ptr<io::io_dev_t>& device);
};
