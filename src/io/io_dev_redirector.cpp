/*
 * Pass-through device: each read and write goes straight to the shared target, and get_device
 * hands that target out so a caller can walk a chain of redirectors.
 */
#include "io/io_dev_redirector.h"

namespace io {

io_dev_redirector_t::io_dev_redirector_t(const boost::shared_ptr<io_dev_t>& device) : m_device(device) {}

io_dev_redirector_t::~io_dev_redirector_t() = default;

size_t io_dev_redirector_t::read(void* buffer, size_t size) { return m_device->read(buffer, size); }

size_t io_dev_redirector_t::write(const void* data, size_t size) { return m_device->write(data, size); }

boost::shared_ptr<io_dev_t> io_dev_redirector_t::get_device() const { return m_device; }

}  // namespace io
