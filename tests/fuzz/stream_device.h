#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

#include "io/recording_dev.h"

namespace fuzz {

// A device that hands out `bytes` as a socket or pipe would, and then the end of input: unlike a
// memory device it does not tell how many bytes are left, so readers cannot check a claimed length
// against them.
inline boost::shared_ptr<io::io_dev_t> StreamDevice(const std::string& bytes) {
  const auto device = boost::make_shared<io_test::recording_dev_t>();
  device->input = bytes;
  return device;
}

}  // namespace fuzz
