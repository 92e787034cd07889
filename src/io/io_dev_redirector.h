#pragma once

#include <boost/shared_ptr.hpp>

#include "io/io_dev.h"

namespace io {

// Forwards every operation to its target unchanged; the base of every binary stream. A chain of
// redirectors ends at the first device that is not one.
class io_dev_redirector_t : public io_dev_t {
 public:
  explicit io_dev_redirector_t(const boost::shared_ptr<io_dev_t>& device);
  ~io_dev_redirector_t() override;

  size_t read(void* buffer, size_t size) override;
  size_t write(const void* data, size_t size) override;

  boost::shared_ptr<io_dev_t> get_device() const;

 private:
  boost::shared_ptr<io_dev_t> m_device;
};

}  // namespace io
