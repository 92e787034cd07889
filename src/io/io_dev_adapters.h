#pragma once

#include <cstddef>

#include "exc/runtime_exc.h"
#include "io/io_dev.h"

namespace io {

// Full devices over a one-direction device, so that a binary stream can be built over it. Made with
// boost::make_shared; the wrapped device is not owned and must outlive every holder of the adapter.
template <class TDev>
class io_dev_read_adapter_t : public virtual io_dev_t {
 public:
  explicit io_dev_read_adapter_t(TDev& device) : m_device(device) {}
  ~io_dev_read_adapter_t() override = default;

  size_t read(void* buffer, size_t size) override { return m_device.read(buffer, size); }
  size_t write(const void*, size_t) override {
    throw exc::runtime_exc_t("Method [write] not implemented for io::io_dev_read_adapter_t.");
  }

 private:
  TDev& m_device;
};

template <class TDev>
class io_dev_write_adapter_t : public virtual io_dev_t {
 public:
  explicit io_dev_write_adapter_t(TDev& device) : m_device(device) {}
  ~io_dev_write_adapter_t() override = default;

  size_t read(void*, size_t) override {
    throw exc::runtime_exc_t("Method [read] not implemented for io::io_dev_write_adapter_t.");
  }
  size_t write(const void* data, size_t size) override { return m_device.write(data, size); }

 private:
  TDev& m_device;
};

}  // namespace io
