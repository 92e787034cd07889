/*
 * Serialises values by appending their raw bytes at a write position in one owned array, growing
 * it in whole steps; GetBuffer copies out only the written prefix.
 */
#include "io/buf_writer.h"

#include <boost/make_shared.hpp>

#include <cstring>

namespace cnt {

namespace {
constexpr uint64_t kGrowthStep = 1048576;
}

CBufWriter::CBufWriter() : output_(boost::make_shared<array_t<char>>()) {}

void CBufWriter::Write(const void* data, std::size_t size) {
  if (size == 0) return;
  const uint64_t needed = position_ + size;
  // Rounds the needed size up to a whole step: needing 1048577 bytes resizes to 2097152, and the
  // next writes up to that size allocate nothing.
  if (needed > output_->size()) output_->resize((needed + kGrowthStep - 1) / kGrowthStep * kGrowthStep);
  std::memcpy(output_->data() + position_, data, size);
  position_ = needed;
}

void CBufWriter::WriteBool(bool value) {
  const char byte = value ? 1 : 0;
  Write(&byte, 1);
}

void CBufWriter::WriteInt32(int32_t value) { Write(&value, sizeof value); }

void CBufWriter::WriteString(const std::string& text) {
  const uint32_t length = static_cast<uint32_t>(text.size());
  Write(&length, sizeof length);
  Write(text.data(), length);
}

boost::shared_ptr<array_t<char>> CBufWriter::GetBuffer() const {
  return boost::make_shared<array_t<char>>(output_->begin(), output_->begin() + position_);
}

}  // namespace cnt
