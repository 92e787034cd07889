#include "crypto/stream_length_check.h"

#include <boost/optional.hpp>
#include <boost/pointer_cast.hpp>

#include "base/buf_reader.h"
#include "exc/runtime_exc.h"
#include "io/io_dev_redirector.h"
#include "io/mem_dev.h"

namespace crypto {
namespace detail {

namespace {

// The bytes a stream can still read when it ends in a memory device; nothing for other devices, whose
// length is not known before reading.
boost::optional<uint64_t> memory_bytes_left(io::binary_stream_tt& stream) {
  boost::shared_ptr<io::io_dev_t> device = stream.get_device();
  while (const auto redirector = boost::dynamic_pointer_cast<io::io_dev_redirector_t>(device)) {
    device = redirector->get_device();
  }
  if (const auto memory = boost::dynamic_pointer_cast<io::seekable_mem_dev_t>(device)) {
    return memory->remaining();
  }
  return boost::none;
}

}  // namespace

void check_length_before_reading(io::binary_stream_tt& stream, uint32_t length, length_field_t field) {
  if (length > cnt::CBufReader::CurrentMaxDataSize()) {
    throw exc::runtime_exc_t("Invalid length of the binary data '%1'.", length);
  }
  const boost::optional<uint64_t> left = memory_bytes_left(stream);
  if (!left || length <= *left) return;
  const size_t received = static_cast<size_t>(*left);
  if (field == length_field_t::text) io::detail::throw_short_string_read(received, length);
  io::detail::throw_short_read(received, length);
}

}  // namespace detail
}  // namespace crypto
