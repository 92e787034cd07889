#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <exception>
#include <vector>

#include "base/buf_reader.h"
#include "base/buf_writer.h"
#include "base/byte_array.h"
#include "exc/exc_base.h"

// Exceptions sent to the other side of a connection as a blob: a uint32 serializer id, then the
// payload that serializer writes, both in the writing host's byte order (peers of other byte orders
// cannot exchange blobs).
//
//   id 0  any other std::exception   its what() text           rebuilt as runtime_exc_t, code 0
//   id 1  exc_base_t and subclasses  the base payload          rebuilt as exc_base_t
//   id 2  runtime_exc_t and subclasses  base payload + code    rebuilt as runtime_exc_t
//   id 3, 4  only read, as runtime_exc_t
//
// A subclass keeps neither its type nor its own fields across the connection; readers ignore bytes
// after the fields they know.
namespace exc {

using exception_payload_t = boost::shared_ptr<cnt::array_t<char>>;

class exception_type_serializer_t {
 public:
  virtual ~exception_type_serializer_t() = default;
  // The payload, or an empty pointer when the exception is not of this serializer's kind.
  virtual exception_payload_t serialize(const std::exception& e) const = 0;
};

class exception_type_deserializer_t {
 public:
  virtual ~exception_type_deserializer_t() = default;
  [[noreturn]] virtual void rethrow(const exception_payload_t& payload) = 0;
  virtual boost::shared_ptr<exc_base_t> deserialize(const exception_payload_t& payload) = 0;
};

// Writes any std::exception as its what() text; reads that text back as a runtime_exc_t.
class std_exception_serializer_t : public exception_type_serializer_t, public exception_type_deserializer_t {
 public:
  exception_payload_t serialize(const std::exception& e) const override;
  [[noreturn]] void rethrow(const exception_payload_t& payload) override;
  boost::shared_ptr<exc_base_t> deserialize(const exception_payload_t& payload) override;
};

// T is exc_base_t or runtime_exc_t: takes every exception that is a T and lets its own (most derived)
// serialize write the payload; reads the payload into a default-built T, which records the reading
// thread's id.
template <class T>
class exc_base_like_serializer_t : public exception_type_serializer_t, public exception_type_deserializer_t {
 public:
  exception_payload_t serialize(const std::exception& e) const override {
    const T* typed = dynamic_cast<const T*>(&e);
    if (typed == nullptr) return exception_payload_t();
    cnt::CBufWriter writer;
    typed->serialize(writer);
    return writer.GetBuffer();
  }
  [[noreturn]] void rethrow(const exception_payload_t& payload) override {
    const boost::shared_ptr<T> rebuilt = read(payload);
    throw T(*rebuilt);
  }
  boost::shared_ptr<exc_base_t> deserialize(const exception_payload_t& payload) override {
    return read(payload);
  }

 private:
  static boost::shared_ptr<T> read(const exception_payload_t& payload) {
    const boost::shared_ptr<T> rebuilt = boost::make_shared<T>();
    cnt::CBufReader reader(payload);
    rebuilt->deserialize(reader);
    return rebuilt;
  }
};

// Maps ids to serializers and deserializers. Built for each use; the constructor registers the five
// entries of the table above in id order.
class exception_serializer_registry_t {
 public:
  exception_serializer_registry_t();

  // Either may be empty. The pair gets the next id.
  void add(const boost::shared_ptr<exception_type_serializer_t>& serializer,
           const boost::shared_ptr<exception_type_deserializer_t>& deserializer);

  // Asks the serializers from the last registered to the first; the first payload wins. Throws
  // runtime_exc_t "Unable to serialize exception [%1]" when none takes the exception.
  boost::shared_ptr<cnt::array_t<char>> serialize(const std::exception& e) const;
  // Throw runtime_exc_t "Exception blob is too small" below 4 bytes and "Unknown exception type" for
  // an id without a deserializer; a damaged payload fails with the buffer reader's error.
  [[noreturn]] void rethrow(const boost::shared_ptr<cnt::array_t<char>>& blob) const;
  boost::shared_ptr<exc_base_t> deserialize(const boost::shared_ptr<cnt::array_t<char>>& blob) const;

 private:
  struct entry_t {
    uint32_t id;
    boost::shared_ptr<exception_type_serializer_t> serializer;
    boost::shared_ptr<exception_type_deserializer_t> deserializer;
  };

  // The id's deserializer and the payload behind the id, or the failures above.
  exception_type_deserializer_t& find_deserializer(const boost::shared_ptr<cnt::array_t<char>>& blob,
                                                   exception_payload_t& payload) const;

  std::vector<entry_t> m_entries;
  uint32_t m_next_id = 0;
};

}  // namespace exc
