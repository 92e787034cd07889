/*
 * Builds a binary stream whose device is a write cache, either one passed in or one created around
 * a plain device, and lets the owner push the cache out.
 */
#include "io/buffered_bin_stream.h"

#include "exc/runtime_exc.h"

namespace io {

buffered_bin_stream_tt::buffered_bin_stream_tt(const boost::shared_ptr<buffered_io_dev_t>& device)
    : binary_stream_tt(device) {}

buffered_bin_stream_tt::buffered_bin_stream_tt(const boost::shared_ptr<io_dev_t>& device)
    : binary_stream_tt(buffered_io_dev_t::create(device, buffered_io_dev_t::kDefaultCacheSize,
                                                 /*no_flush_before_read=*/false)) {}

buffered_bin_stream_tt::~buffered_bin_stream_tt() = default;

void buffered_bin_stream_tt::flush() {
  // The cast fails, and flush throws, when the stream's device is not a buffered_io_dev_t.
  const auto buffered = boost::dynamic_pointer_cast<buffered_io_dev_t>(m_device);
  if (!buffered) throw exc::runtime_exc_t("Failed to cast binary stream device to buffered device object.");
  buffered->flush();
}

}  // namespace io
