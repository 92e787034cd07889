/*
 * Holds six bytes, prints them as colon-separated hex pairs and reads or writes them raw.
 */
#include "net/mac_address.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "exc/rethrow.h"

namespace netadapterlib {

CMacAddress::CMacAddress() { std::memset(m_data, 0, sizeof m_data); }

const uint8_t* CMacAddress::GetData() const { return m_data; }

uint8_t* CMacAddress::GetData() { return m_data; }

std::string CMacAddress::ToString() const {
  // 18 bytes: six digit pairs, five colons and the terminating zero.
  char text[kSize * 3];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", m_data[0], m_data[1], m_data[2],
                m_data[3], m_data[4], m_data[5]);
  return text;
}

void CMacAddress::Serialize(io::binary_stream_base_t& stream) const {
  stream.write_exact(m_data, sizeof m_data);
}

void CMacAddress::Deserialize(io::binary_stream_base_t& stream) {
  try {
    // The bytes are read into a local buffer and copied only after read_exact returns, so a failed
    // read keeps the old address.
    uint8_t data[kSize];
    stream.read_exact(data, sizeof data);
    std::memcpy(m_data, data, sizeof m_data);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to unserialize MAC address value from stream.", e);
  }
}

}  // namespace netadapterlib
