#pragma once

#include <boost/shared_ptr.hpp>

#include "io/binary_stream.h"
#include "io/buffered_io_dev.h"

namespace io {

// A binary stream over a write cache (buffered_io_dev_t).
class buffered_bin_stream_tt : public binary_stream_tt {
 public:
  explicit buffered_bin_stream_tt(const boost::shared_ptr<buffered_io_dev_t>& device);
  // Puts a 1 MiB write cache that flushes before every read in front of the device.
  explicit buffered_bin_stream_tt(const boost::shared_ptr<io_dev_t>& device);
  ~buffered_bin_stream_tt() override;

  void flush();
};

}  // namespace io
