#pragma once

#include <boost/shared_ptr.hpp>

#include "io/io_dev.h"

namespace io {

// Closes the device when it is a closeable_dev_t. A failing close is tried once more; no
// std::exception escapes.
void close_device(const boost::shared_ptr<io_dev_t>& device);

}  // namespace io
