/*
 * Holds the binary stream's out-of-line parts: the three throwers its inline templates call on
 * short transfers, and the constructor.
 */
#include "io/binary_stream.h"

#include "exc/runtime_exc.h"

namespace io {

namespace detail {

void throw_short_write(size_t written, size_t expected) {
  throw exc::runtime_exc_t(
      "Failed to write value to the binary stream: written less bytes (%1) than expected (%2).", written,
      expected);
}

void throw_short_read(size_t received, size_t expected) {
  throw exc::runtime_exc_t(
      "Failed to retrieve value from the binary stream: received less bytes (%1) than expected (%2).",
      received, expected);
}

// Raised by read_bytes for texts and byte vectors; read_exact_bytes raises throw_short_read
// instead.
void throw_short_string_read(size_t received, size_t expected) {
  throw exc::runtime_exc_t(
      "Failed to retrieve string from the IO device: received less bytes (%1) than expected (%2).", received,
      expected);
}

}  // namespace detail

binary_stream_tt::binary_stream_tt(const boost::shared_ptr<io_dev_t>& device)
    : binary_stream_base_t(device), m_device(device) {}

binary_stream_tt::~binary_stream_tt() = default;

}  // namespace io
