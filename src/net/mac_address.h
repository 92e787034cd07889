#pragma once

#include <cstdint>
#include <string>

#include "io/binary_stream.h"

namespace netadapterlib {

// A six-byte hardware address, bytes in the order they are printed. All zero by default.
class CMacAddress {
 public:
  static const std::size_t kSize = 6;

  CMacAddress();

  const uint8_t* GetData() const;
  uint8_t* GetData();

  // Two lower-case hex digits per byte, separated by ":" (00:14:4f:a2:0b:1c).
  std::string ToString() const;

  // The six bytes, exactly. A failed read leaves the value unchanged and carries the trace entry
  // "Failed to unserialize MAC address value from stream.".
  void Serialize(io::binary_stream_base_t& stream) const;
  void Deserialize(io::binary_stream_base_t& stream);

 private:
  uint8_t m_data[kSize];
};

}  // namespace netadapterlib
