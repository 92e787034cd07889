/*
 * Reads host-order values back out of a shared byte array, moving one read offset past each value.
 * Every read goes through TakeBytes, which checks the bytes left before handing out a pointer, and
 * each public read wraps any failure in its own trace message.
 */
#include "io/buf_reader.h"

#include <cstring>
#include <utility>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace cnt {

CBufReader::CBufReader(boost::shared_ptr<array_t<char>> input)
    : max_data_size_(kDefaultMaxDataSize), input_(std::move(input)) {}

const char* CBufReader::TakeBytes(std::size_t n) {
  if (!input_) throw exc::runtime_exc_t("CBufReader buffer not initialized.");
  const uint64_t size = input_->size();
  // Compared as n against size - offset_, never as offset_ + n, so a huge n cannot wrap the sum
  // past the check; for size 10, offset 8 and n 4, 4 > 2 throws.
  if (offset_ > size || n > size - offset_) {
    throw exc::runtime_exc_t("Out of the buffer, buffer size '%1', struct size '%2', buffer pointer '%3'.",
                             size, static_cast<uint64_t>(n), offset_);
  }
  const char* bytes = input_->data() + offset_;
  offset_ += n;
  return bytes;
}

int32_t CBufReader::ReadInt32() {
  try {
    int32_t value;
    // Copied with memcpy because the bytes at the offset need not be aligned for int32_t.
    std::memcpy(&value, TakeBytes(sizeof value), sizeof value);
    return value;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to extract integer value from buffer.", e);
  }
}

bool CBufReader::ReadBool() {
  try {
    return *TakeBytes(1) != 0;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to extract boolean value from buffer.", e);
  }
}

std::string CBufReader::ReadString() {
  try {
    uint32_t length;
    std::memcpy(&length, TakeBytes(sizeof length), sizeof length);
    if (length > max_data_size_) throw exc::runtime_exc_t("Invalid length of the string '%1'.", length);
    // The bounds check comes before the text is built, so a forged length allocates nothing.
    const char* bytes = TakeBytes(length);
    // The offset has already moved past all length bytes, so for "ab\0cd" with length 5 the result
    // is "ab" and the next read starts after "d".
    return std::string(bytes, ::strnlen(bytes, length));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to extract multi-byte string from buffer .", e);
  }
}

}  // namespace cnt
