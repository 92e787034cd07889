#include "base/buf_writer.h"

#include <boost/make_shared.hpp>

#include <cstring>

#include "exc/runtime_exc.h"
#include "text/checked_cast.h"

namespace cnt {

namespace {

constexpr uint64_t kGrowthStep = 1048576;

uint32_t length_field(size_t length) { return util::checked_cast<uint32_t>(static_cast<uint64_t>(length)); }

}  // namespace

CBufWriter::CBufWriter() : output_(boost::make_shared<array_t<char>>()) {}

CBufWriter::CBufWriter(size_t size) : output_(boost::make_shared<array_t<char>>(size)) {}

void CBufWriter::Grow(uint64_t needed) {
  if (needed > output_->size()) output_->resize((needed + kGrowthStep - 1) / kGrowthStep * kGrowthStep);
}

void CBufWriter::Write(const void* data, size_t size) {
  if (size == 0) return;
  const uint64_t needed = position_ + size;
  Grow(needed);
  std::memcpy(output_->data() + position_, data, size);
  position_ = needed;
}

void CBufWriter::WriteBool(bool value) {
  const char byte = value ? 1 : 0;
  Write(&byte, 1);
}

void CBufWriter::WriteInt32(int32_t value) { Write(&value, sizeof value); }

void CBufWriter::WriteInt64(int64_t value) { Write(&value, sizeof value); }

void CBufWriter::WriteUInt64(uint64_t value) { Write(&value, sizeof value); }

void CBufWriter::WriteString(const std::string& text) { WriteBinary(text.size(), text.data()); }

void CBufWriter::WriteBinary(size_t length, const void* data) {
  const uint32_t field = length_field(length);
  Write(&field, sizeof field);
  Write(data, length);
}

boost::shared_ptr<array_t<char>> CBufWriter::GetBuffer() const {
  return boost::make_shared<array_t<char>>(output_->begin(), output_->begin() + position_);
}

void CBufWriter::Append(const CBufWriter& other) {
  // Copied first: the other writer may be this one.
  const array_t<char> bytes(other.output_->begin(), other.output_->begin() + other.position_);
  Write(bytes.data(), bytes.size());
}

void CBufWriter::Clear() {
  position_ = 0;
  output_->resize(0);
}

void CBufWriter::Reset() {
  attached_.clear();
  position_ = 0;
}

boost::shared_ptr<CBufWriter> CBufWriter::Clone() const {
  auto clone = boost::make_shared<CBufWriter>();
  clone->position_ = position_;
  clone->output_ = boost::make_shared<array_t<char>>(*output_);
  clone->attached_ = attached_;
  return clone;
}

bool CBufWriter::ReplaceBuffer(const boost::shared_ptr<array_t<char>>& larger) {
  if (!larger || larger->empty() || output_->empty() || larger->size() <= output_->size()) return false;
  if (position_ != 0) std::memcpy(larger->data(), output_->data(), position_);
  output_ = larger;
  return true;
}

char* CBufWriter::BeginLengthPrefix() {
  length_place_ = position_;
  Grow(position_ + sizeof(uint32_t));
  return output_->data() + position_ + sizeof(uint32_t);
}

void CBufWriter::EndLengthPrefix(uint32_t n) {
  if (length_place_ == kNoLengthPlace) return;
  const uint64_t end = position_ + sizeof(uint32_t) + n;
  if (length_place_ + sizeof(uint32_t) + n > output_->size() || end > output_->size()) {
    throw exc::runtime_exc_t(
        "Failed to end length prefix: the length '%1' at offset '%2' reaches beyond the output buffer "
        "(buffer size "
        "'%3', position '%4').",
        n, length_place_, static_cast<uint64_t>(output_->size()), position_);
  }
  std::memcpy(output_->data() + length_place_, &n, sizeof n);
  position_ = end;
}

void CBufWriter::AttachBuffer(const boost::shared_ptr<array_t<char>>& buffer) { attached_.push_back(buffer); }

void CBufWriter::WriteAttachedBuffers(IBufSink& sink) const {
  for (const auto& buffer : attached_) {
    const uint32_t size = length_field(buffer->size());
    sink.Write(&size, sizeof size);
    // An empty buffer travels as its zero size alone.
    if (size != 0) sink.Write(buffer->data(), size);
  }
}

}  // namespace cnt
