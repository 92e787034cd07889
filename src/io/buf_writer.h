#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/byte_array.h"

namespace cnt {

// Appends values to a growing byte array in host byte order: the byte layout of serialised
// exceptions. The array grows in steps of 1 MiB, so it is usually larger than what was written;
// GetBuffer cuts a copy to the written length.
class CBufWriter {
 public:
  CBufWriter();

  // One byte, the low byte of the value.
  void WriteBool(bool value);
  void WriteInt32(int32_t value);
  // The length as uint32 (only its low 32 bits), then the bytes, with no terminator.
  void WriteString(const std::string& text);

  // A new array holding a copy of exactly the bytes written so far.
  boost::shared_ptr<array_t<char>> GetBuffer() const;

 private:
  void Write(const void* data, std::size_t size);

  uint64_t position_ = 0;
  boost::shared_ptr<array_t<char>> output_;
};

}  // namespace cnt
