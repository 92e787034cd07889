#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <functional>
#include <string>

#include "exc/exc_base.h"

namespace io {
class binary_stream_tt;
}  // namespace io

namespace exc {

namespace detail {
// The field block of a CExc<T> payload: a uint32 byte count, then the bytes that `write_fields` put on
// an in-memory binary stream.
void write_field_block(cnt::CBufWriter& writer,
                       const std::function<void(io::binary_stream_tt&)>& write_fields);
// Reads one block (a count above the bytes left fails in the reader) and hands it to `read_fields` as
// a stream.
void read_field_block(cnt::CBufReader& reader, const std::function<void(io::binary_stream_tt&)>& read_fields);
}  // namespace detail

// The base of an exception class T that callers catch by its own type:
//
//   class CPackageManagerLockExc : public exc::CExc<CPackageManagerLockExc> { ... };
//
// clone and throw_copy make a T, so a rethrown copy is still caught as T. A T adds no data members:
// fields it wants to carry through a payload go through serialize_fields and deserialize_fields,
// which write the block behind the base payload. The block is built on a memory binary stream, which
// is why this exception base sits with the streams (io) rather than with exc_base_t below them.
template <class T>
class CExc : public exc_base_t {
 public:
  CExc() = default;
  explicit CExc(const std::string& message) : exc_base_t(message) {}
  CExc(const CExc& other) = default;
  CExc& operator=(const CExc& other) = default;
  ~CExc() override = default;

  boost::shared_ptr<exc_base_t> clone() const override {
    return boost::make_shared<T>(static_cast<const T&>(*this));
  }
  [[noreturn]] void throw_copy() const override { throw T(static_cast<const T&>(*this)); }

  void deserialize(cnt::CBufReader& reader) override {
    exc_base_t::deserialize(reader);
    detail::read_field_block(reader, [this](io::binary_stream_tt& stream) { deserialize_fields(stream); });
  }
  void serialize(cnt::CBufWriter& writer) const override {
    exc_base_t::serialize(writer);
    detail::write_field_block(writer, [this](io::binary_stream_tt& stream) { serialize_fields(stream); });
  }

  virtual void serialize_fields(io::binary_stream_tt&) const {}
  virtual void deserialize_fields(io::binary_stream_tt&) {}
};

}  // namespace exc
