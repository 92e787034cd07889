#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "io/binary_stream.h"
#include "io/mem_dev.h"

namespace io {

namespace detail {
[[noreturn]] void throw_not_a_mem_dev();
}  // namespace detail

// A binary stream over its own memory device: the usual way a record becomes bytes and back.
//
//   io::mem_stream_tt<cnt::array_t<char>> out;
//   out << id << name;
//   io::mem_stream_tt<cnt::array_t<char>> in(out.get_buffer());
//   in >> id >> name;
template <class T>
class mem_stream_tt : public binary_stream_tt {
 public:
  mem_stream_tt() : binary_stream_tt(boost::make_shared<mem_dev_tt<T>>()) {}
  explicit mem_stream_tt(const boost::shared_ptr<T>& buffer)
      : binary_stream_tt(boost::make_shared<mem_dev_tt<T>>(buffer)) {}
  ~mem_stream_tt() override = default;

  boost::shared_ptr<T> get_buffer() const { return get_device()->get_buffer(); }

  boost::shared_ptr<mem_dev_tt<T>> get_device() const {
    const auto device = boost::dynamic_pointer_cast<mem_dev_tt<T>>(m_device);
    if (!device) detail::throw_not_a_mem_dev();
    return device;
  }

  uint64_t remaining() const { return get_device()->remaining(); }
};

}  // namespace io
