#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/byte_array.h"

namespace cnt {

// Takes values written by CBufWriter back out of a byte array, refusing to read beyond it. Every
// failure is an exc::runtime_exc_t naming the sizes involved, with the read operation's trace entry.
class CBufReader {
 public:
  // The largest string length accepted: the default of the agent option BufReaderMaxDataSize.
  static constexpr uint64_t kDefaultMaxDataSize = 524288000;

  explicit CBufReader(boost::shared_ptr<array_t<char>> input);

  int32_t ReadInt32();
  // Any non-zero byte is true.
  bool ReadBool();
  // A uint32 length, then the bytes; the text ends at its first NUL byte. A length above the maximum
  // or above the bytes left is refused before anything is allocated for it.
  std::string ReadString();

 private:
  // The bounds check of every read: the n bytes at the read offset, which then moves past them. A
  // failed check leaves the offset unchanged.
  const char* TakeBytes(std::size_t n);

  uint64_t max_data_size_;
  boost::shared_ptr<array_t<char>> input_;
  uint64_t offset_ = 0;
};

}  // namespace cnt
