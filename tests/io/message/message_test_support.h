#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/byte_array.h"
#include "io/binary_stream.h"
#include "io/bufs_pool.h"
#include "io/mem_dev.h"

namespace message_test {

using bytes_t = cnt::array_t<char>;

// Bytes written as hex pairs, blanks ignored: "EE 08 00".
inline boost::shared_ptr<bytes_t> from_hex(const std::string& hex) {
  auto bytes = boost::make_shared<bytes_t>();
  std::string digits;
  for (const char c : hex) {
    if (c != ' ') digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes->push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Upper-case hex pairs separated by blanks.
inline std::string to_hex(const bytes_t& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!hex.empty()) hex += ' ';
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

inline bool little_endian() {
  const uint16_t probe = 1;
  return *reinterpret_cast<const char*>(&probe) == 1;
}

using memory_device_t = io::mem_dev_tt<bytes_t>;

// A binary stream over memory: written bytes are kept in `bytes`, reads start at the beginning.
struct memory_stream_t {
  explicit memory_stream_t(const boost::shared_ptr<bytes_t>& data = boost::make_shared<bytes_t>())
      : bytes(data), device(boost::make_shared<memory_device_t>(data)), stream(device) {}
  boost::shared_ptr<bytes_t> bytes;
  boost::shared_ptr<memory_device_t> device;
  io::binary_stream_tt stream;
};

// A memory device that moves at most `limit` bytes per call, as a socket or pipe may.
class trickling_device_t : public io::io_dev_t {
 public:
  trickling_device_t(const boost::shared_ptr<bytes_t>& data, size_t limit)
      : m_inner(boost::make_shared<memory_device_t>(data)), m_limit(limit) {}
  size_t read(void* buffer, size_t size) override { return m_inner->read(buffer, std::min(size, m_limit)); }
  size_t write(const void* data, size_t size) override {
    return m_inner->write(data, std::min(size, m_limit));
  }

 private:
  boost::shared_ptr<memory_device_t> m_inner;
  size_t m_limit;
};

inline boost::shared_ptr<io::block::bufs_pool_t> private_pool() {
  return boost::make_shared<io::block::bufs_pool_t>();
}

}  // namespace message_test
