// The compatibility handshake against a peer that sends the input: the first byte picks the side
// (bit 0: server) and how many bytes the peer takes before it stops taking any (bits 1-7, 127 for
// no limit); the rest is what the peer sends. A handshake that ends returns only features both ends
// have, and the bytes it sent are exactly its word and the int32 the protocol asks for.

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "fuzz_support.h"
#include "io/io_dev.h"
#include "net/protocol_compatibility.h"

namespace {

class peer_t : public io::io_dev_t {
 public:
  peer_t(std::string script, size_t writable) : m_script(std::move(script)), m_writable(writable) {}

  size_t read(void* buffer, size_t size) override {
    const size_t count = std::min(size, m_script.size() - m_position);
    std::memcpy(buffer, m_script.data() + m_position, count);
    m_position += count;
    return count;
  }
  size_t write(const void* data, size_t size) override {
    const size_t count = std::min(size, m_writable - std::min(m_writable, received.size()));
    received.append(static_cast<const char*>(data), count);
    return count;
  }

  std::string received;

 private:
  std::string m_script;
  size_t m_position = 0;
  size_t m_writable;
};

std::string Int32(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t mode = input.TakeByte();
  const bool server = (mode & 1) != 0;
  const size_t limit = mode >> 1;
  auto peer = boost::make_shared<peer_t>(input.TakeRest(), limit == 127 ? static_cast<size_t>(-1) : limit);

  const uint64_t word =
      (uint64_t(CProtocolCompatibility::kFeatures) << 32) | CProtocolCompatibility::kProtocolMarker;
  const std::string own(reinterpret_cast<const char*>(&word), sizeof word);
  uint32_t shared = 0;
  try {
    shared =
        server ? CProtocolCompatibility::AcceptClient(peer) : CProtocolCompatibility::ConnectToServer(peer);
  } catch (const std::exception&) {
    return 0;
  }
  fuzz::Check((shared & ~CProtocolCompatibility::kFeatures) == 0, "a feature this end lacks is shared");
  if (server) {
    fuzz::Check(peer->received == own + Int32(1), "the server sent other bytes than its word and 1");
  } else {
    // After a rejection the client answers 1; otherwise it sends its word alone.
    fuzz::Check(peer->received == own || peer->received == own + Int32(1),
                "the client sent other bytes than its word (and 1)");
  }
  return 0;
}
