/*
 * Runs the compatibility handshake on a fresh device, from either end. AcceptClient reads the
 * peer's word before writing its own, and ConnectToServer writes before it reads, so the two sides
 * never both wait to read. When the peer's word carries the marker, each side ANDs its feature
 * mask with the peer's. Otherwise it logs the peer's version text and shares nothing. Every
 * exception on the way is rethrown with the check-failed trace entry.
 */
#include "net/protocol_compatibility.h"

#include <cstring>
#include <exception>
#include <string>

#include "exc/rethrow.h"
#include "io/binary_stream.h"
#include "logging/standard_sections.h"
#include "text/format_message.h"
#include "text/number_text.h"
#include "text/version.h"

namespace {

const char kCheckFailed[] = "Compatibility check failed.";

// E.g. kFeatures 0x1F with the marker gives 0x0000001F00005AAF.
uint64_t OwnWord() {
  return (static_cast<uint64_t>(CProtocolCompatibility::kFeatures) << 32) |
         CProtocolCompatibility::kProtocolMarker;
}

// Only the low 16 bits are tested; bits 16-31 are not checked.
bool IsCurrent(uint64_t word) { return (word & 0xFFFF) == CProtocolCompatibility::kProtocolMarker; }

uint32_t FeaturesOf(uint64_t word) { return static_cast<uint32_t>(word >> 32); }

// An older peer's word is its version: four 16-bit parts in memory order.
SVersion LegacyVersionOf(uint64_t word) {
  uint16_t parts[4];
  // memcpy reads the word's bytes as four parts; the host's byte order decides which part comes
  // first.
  std::memcpy(parts, &word, sizeof parts);
  return SVersion(parts[0], parts[1], parts[2], parts[3]);
}

uint64_t ReadWord(io::binary_stream_base_t& stream) {
  uint64_t word = 0;
  stream.read_exact(&word, sizeof word);
  return word;
}

void WriteWord(io::binary_stream_base_t& stream, uint64_t word) { stream.write_exact(&word, sizeof word); }

}  // namespace

uint32_t CProtocolCompatibility::AcceptClient(const boost::shared_ptr<io::io_dev_t>& device) {
  try {
    io::binary_stream_tt stream(device);
    const uint64_t client = ReadWord(stream);
    WriteWord(stream, OwnWord());

    uint32_t shared = 0;
    if (IsCurrent(client)) {
      // E.g. server 0x1F and client 0x0B share 0x0B.
      shared = kFeatures & FeaturesOf(client);
      logging::default_section().info(util::format_message(
          "Client is supported in current mode. Server features: [%1], client features: [%2], shared "
          "features: [%3]",
          util::to_hex_string(kFeatures), util::to_hex_string(FeaturesOf(client)),
          util::to_hex_string(shared)));
    } else {
      logging::default_section().error(util::format_message("Client [%1] is supported in legacy mode",
                                                            LegacyVersionOf(client).ToString()));
    }
    // The server confirms with 1 for current and legacy clients alike, so this function never
    // sends a 0.
    stream << static_cast<int32_t>(1);
    return shared;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace(kCheckFailed, e);
  }
}

uint32_t CProtocolCompatibility::ConnectToServer(const boost::shared_ptr<io::io_dev_t>& device) {
  try {
    io::binary_stream_tt stream(device);
    WriteWord(stream, OwnWord());
    const uint64_t server = ReadWord(stream);

    uint32_t shared = 0;
    if (IsCurrent(server)) {
      shared = kFeatures & FeaturesOf(server);
      logging::default_section().info(
          util::format_message("Server features: [%1], client features: [%2], shared features: [%3]",
                               FeaturesOf(server), kFeatures, shared));
    } else {
      logging::default_section().error(
          util::format_message("Legacy server version: [%1]", LegacyVersionOf(server).ToString()));
    }

    int32_t accepted = 0;
    stream >> accepted;
    if (accepted == 0) {
      logging::default_section().warning(
          "Server unexpectedly rejected support of current protocol version. Continuing anyway...");
      // The server reads nothing more; older peers expect these four bytes all the same.
      stream << static_cast<int32_t>(1);
      // After a rejection no feature counts as shared, even when both words carried the marker.
      shared = 0;
    }
    return shared;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace(kCheckFailed, e);
  }
}
