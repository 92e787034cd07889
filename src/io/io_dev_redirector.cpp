#include "io/io_dev_redirector.h"

namespace io {

io_dev_redirector_t::io_dev_redirector_t(const boost::shared_ptr<io_dev_t>& device) : device_(device) {}

io_dev_redirector_t::~io_dev_redirector_t() = default;

size_t io_dev_redirector_t::read(void* buffer, size_t size) { return device_->read(buffer, size); }

size_t io_dev_redirector_t::write(const void* data, size_t size) { return device_->write(data, size); }

boost::shared_ptr<io_dev_t> io_dev_redirector_t::get_device() const { return device_; }

}  // namespace io
