#pragma once

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "io/io_dev.h"
#include "io/io_dev_redirector.h"
#include "text/checked_cast.h"

// Typed values to bytes and back through a device:
//
//   io::binary_stream_tt stream(device);
//   stream << uint32_t(7) << std::string("abc");
//   stream >> count >> name;
//
// Values are raw bytes in host byte order with exactly their width (records written on x86-64 read
// byte-swapped on SPARC); a bool is a uint32 1 or 0; texts and byte vectors are a uint32 length and
// the bytes; sequences a uint32 element count and the elements. No header, padding or version.
namespace io {

namespace detail {
[[noreturn]] void throw_short_write(size_t written, size_t expected);
[[noreturn]] void throw_short_read(size_t received, size_t expected);
[[noreturn]] void throw_short_string_read(size_t received, size_t expected);
}  // namespace detail

template <class TBase>
class basic_binary_stream_tt : public TBase {
 public:
  using TBase::TBase;

  // One device call; any count other than `size` fails. They never loop: a device that delivers a
  // value in pieces (a pipe) fails here even though the rest would follow. What was moved stays
  // moved.
  size_t write_exact(const void* data, size_t size) {
    const size_t written = this->write(data, size);
    if (written != size) detail::throw_short_write(written, size);
    return written;
  }
  size_t read_exact(void* buffer, size_t size) {
    const size_t received = this->read(buffer, size);
    if (received != size) detail::throw_short_read(received, size);
    return received;
  }
};

using binary_stream_base_t = basic_binary_stream_tt<io_dev_redirector_t>;

class binary_stream_tt : public binary_stream_base_t {
 public:
  explicit binary_stream_tt(const boost::shared_ptr<io_dev_t>& device);
  ~binary_stream_tt() override;

 protected:
  // The redirector's target, held a second time for the stream types that cast it.
  boost::shared_ptr<io_dev_t> m_device;
};

namespace detail {

template <class T>
struct is_fixed_width
    : std::integral_constant<bool, std::is_arithmetic<T>::value && !std::is_same<T, bool>::value> {};

template <class T>
struct is_byte : std::integral_constant<bool, sizeof(T) == 1 && std::is_integral<T>::value &&
                                                  !std::is_same<T, bool>::value> {};

inline void write_count(binary_stream_base_t& stream, size_t count) {
  const uint32_t field = util::checked_cast<uint32_t>(static_cast<uint64_t>(count));
  stream.write_exact(&field, sizeof field);
}

inline uint32_t read_count(binary_stream_base_t& stream) {
  uint32_t count = 0;
  stream.read_exact(&count, sizeof count);
  return count;
}

// A length read from a device is not trusted with an allocation: the target grows by at most this
// many bytes ahead of the bytes that really arrived, so a forged length costs no more memory than the
// data behind it.
constexpr size_t kLengthReadStep = 1 << 16;

// Reads up to `length` bytes into a target that `grow(n)` makes n bytes long, returning where its bytes
// start; one device call per step of kLengthReadStep, the target grown before each step and cut to
// the bytes received after a short one. Returns the count received, short only when the device
// delivered less.
template <class TGrow>
size_t read_growing(binary_stream_base_t& stream, uint64_t length, TGrow&& grow) {
  size_t received = 0;
  while (received < length) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(length - received, kLengthReadStep));
    char* const data = static_cast<char*>(grow(received + piece));
    const size_t got = stream.read(data + received, piece);
    received += got;
    if (got != piece) {
      grow(received);
      break;
    }
  }
  return received;
}

// read_growing into a container of bytes, which ends with exactly the bytes received.
template <class TBytes>
size_t read_up_to(binary_stream_base_t& stream, TBytes& bytes, uint32_t length) {
  bytes.clear();
  return read_growing(stream, length, [&bytes](size_t size) -> void* {
    bytes.resize(size);
    return bytes.data();
  });
}

// Texts and byte vectors: the length, then the bytes. The length has no upper bound: a record format
// that needs one checks the length itself.
template <class TBytes>
void write_bytes(binary_stream_base_t& stream, const TBytes& bytes) {
  write_count(stream, bytes.size());
  if (!bytes.empty()) stream.write_exact(bytes.data(), bytes.size());
}

// The bytes of a length read already; a short read fails with the text's message.
template <class TBytes>
void read_bytes(binary_stream_base_t& stream, TBytes& bytes, uint32_t length) {
  const size_t received = read_up_to(stream, bytes, length);
  if (received != length) throw_short_string_read(received, length);
}

template <class TBytes>
void read_bytes(binary_stream_base_t& stream, TBytes& bytes) {
  read_bytes(stream, bytes, read_count(stream));
}

}  // namespace detail

// Exactly `length` bytes into `bytes` (resized to the length), for record formats that store a length
// of their own; a short read fails as read_exact does. Memory grows with the bytes received.
template <class TBytes>
void read_exact_bytes(binary_stream_base_t& stream, TBytes& bytes, uint32_t length) {
  const size_t received = detail::read_up_to(stream, bytes, length);
  if (received != length) detail::throw_short_read(received, length);
}

namespace detail {}  // namespace detail

template <class T, typename std::enable_if<detail::is_fixed_width<T>::value, int>::type = 0>
binary_stream_base_t& operator<<(binary_stream_base_t& stream, const T& value) {
  stream.write_exact(&value, sizeof value);
  return stream;
}

template <class T, typename std::enable_if<detail::is_fixed_width<T>::value, int>::type = 0>
binary_stream_base_t& operator>>(binary_stream_base_t& stream, T& value) {
  stream.read_exact(&value, sizeof value);
  return stream;
}

// A pointer would otherwise convert to bool and be written as 1; write texts as std::string.
template <class T>
binary_stream_base_t& operator<<(binary_stream_base_t& stream, const T* value) = delete;

inline binary_stream_base_t& operator<<(binary_stream_base_t& stream, bool value) {
  return stream << static_cast<uint32_t>(value ? 1 : 0);
}

// Any non-zero value is true; a format that accepts only 1 reads a uint32 itself.
inline binary_stream_base_t& operator>>(binary_stream_base_t& stream, bool& value) {
  uint32_t field = 0;
  stream >> field;
  value = field != 0;
  return stream;
}

inline binary_stream_base_t& operator<<(binary_stream_base_t& stream, const std::string& text) {
  detail::write_bytes(stream, text);
  return stream;
}

inline binary_stream_base_t& operator>>(binary_stream_base_t& stream, std::string& text) {
  detail::read_bytes(stream, text);
  return stream;
}

template <class T, class A>
binary_stream_base_t& operator<<(binary_stream_base_t& stream, const std::vector<T, A>& items) {
  if constexpr (detail::is_byte<T>::value) {
    detail::write_bytes(stream, items);
  } else {
    detail::write_count(stream, items.size());
    for (const auto& item : items) stream << item;
  }
  return stream;
}

template <class T, class A>
binary_stream_base_t& operator>>(binary_stream_base_t& stream, std::vector<T, A>& items) {
  if constexpr (detail::is_byte<T>::value) {
    detail::read_bytes(stream, items);
  } else {
    const uint32_t count = detail::read_count(stream);
    items.clear();
    // Grown element by element: the count comes from the device and is not trusted with a reserve.
    for (uint32_t i = 0; i < count; ++i) {
      T item{};
      stream >> item;
      items.push_back(std::move(item));
    }
  }
  return stream;
}

template <class T, class A>
binary_stream_base_t& operator<<(binary_stream_base_t& stream, const std::list<T, A>& items) {
  detail::write_count(stream, items.size());
  for (const auto& item : items) stream << item;
  return stream;
}

template <class T, class A>
binary_stream_base_t& operator>>(binary_stream_base_t& stream, std::list<T, A>& items) {
  const uint32_t count = detail::read_count(stream);
  items.clear();
  for (uint32_t i = 0; i < count; ++i) {
    T item{};
    stream >> item;
    items.push_back(std::move(item));
  }
  return stream;
}

template <class K, class V>
binary_stream_base_t& operator<<(binary_stream_base_t& stream, const std::pair<K, V>& item) {
  return stream << item.first << item.second;
}

template <class K, class V>
binary_stream_base_t& operator>>(binary_stream_base_t& stream, std::pair<K, V>& item) {
  return stream >> item.first >> item.second;
}

// A map is a sequence of key-value pairs, each the key then the value.
template <class K, class V, class C, class A>
binary_stream_base_t& operator<<(binary_stream_base_t& stream, const std::map<K, V, C, A>& items) {
  detail::write_count(stream, items.size());
  for (const auto& item : items) stream << item.first << item.second;
  return stream;
}

template <class K, class V, class C, class A>
binary_stream_base_t& operator>>(binary_stream_base_t& stream, std::map<K, V, C, A>& items) {
  const uint32_t count = detail::read_count(stream);
  items.clear();
  for (uint32_t i = 0; i < count; ++i) {
    std::pair<K, V> item{};
    stream >> item.first >> item.second;
    items[std::move(item.first)] = std::move(item.second);
  }
  return stream;
}

}  // namespace io
