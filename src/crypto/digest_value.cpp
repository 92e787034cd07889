#include "crypto/digest_value.h"

#include <cstring>

#include "exc/runtime_exc.h"
#include "text/hex_text.h"

namespace {
const std::uint32_t kInlineSize = 16;
}  // namespace

CDigestValue::CDigestValue() { Reset(); }

CDigestValue::CDigestValue(std::uint64_t size, EDigestType type) {
  Reset();
  size_and_type_[3] = type;
  Resize(size);
}

CDigestValue::CDigestValue(const CDigestValue& other) {
  Reset();
  CopyFrom(other);
}

CDigestValue& CDigestValue::operator=(const CDigestValue& other) {
  if (this != &other) {
    CopyFrom(other);
  }
  return *this;
}

CDigestValue::~CDigestValue() {
  if (!IsInline()) {
    delete[] storage_.heap.data;
  }
}

std::uint64_t CDigestValue::Size() const { return IsInline() ? SizeField() : storage_.heap.length; }

std::uint8_t* CDigestValue::Data() { return IsInline() ? storage_.bytes : storage_.heap.data; }

const std::uint8_t* CDigestValue::Data() const { return IsInline() ? storage_.bytes : storage_.heap.data; }

std::uint8_t* CDigestValue::End() { return Data() + Size(); }

const std::uint8_t* CDigestValue::End() const { return Data() + Size(); }

EDigestType CDigestValue::GetType() const { return static_cast<EDigestType>(size_and_type_[3]); }

std::uint32_t CDigestValue::SizeField() const {
  return std::uint32_t(size_and_type_[0]) | (std::uint32_t(size_and_type_[1]) << 8) |
         (std::uint32_t(size_and_type_[2]) << 16);
}

void CDigestValue::SetSizeField(std::uint32_t size) {
  size_and_type_[0] = static_cast<std::uint8_t>(size & 0xFF);
  size_and_type_[1] = static_cast<std::uint8_t>((size >> 8) & 0xFF);
  size_and_type_[2] = static_cast<std::uint8_t>((size >> 16) & 0xFF);
}

bool CDigestValue::IsInline() const { return SizeField() <= kInlineSize; }

// Leaves an empty value; the caller has released any heap block.
void CDigestValue::Reset() {
  std::memset(&storage_, 0, sizeof(storage_));
  SetSizeField(0);
  size_and_type_[3] = EDigestType_Empty;
}

void CDigestValue::Resize(std::uint64_t size) {
  if (size > kMaxSize) {
    throw exc::runtime_exc_t("Failed to size digest value: size [%1] is not below 16777216 bytes.",
                             static_cast<unsigned long>(size));
  }
  const auto new_size = static_cast<std::uint32_t>(size);
  if (!IsInline()) {
    if (SizeField() < new_size) {
      auto* block = new std::uint8_t[new_size]();
      std::memcpy(block, storage_.heap.data, storage_.heap.length);
      delete[] storage_.heap.data;
      storage_.heap.data = block;
      SetSizeField(new_size);
    } else if (storage_.heap.length < new_size) {
      std::memset(storage_.heap.data + storage_.heap.length, 0, new_size - storage_.heap.length);
    }
    storage_.heap.length = new_size;
    return;
  }
  const std::uint32_t old_size = SizeField();
  if (new_size > kInlineSize) {
    auto* block = new std::uint8_t[new_size]();
    std::memcpy(block, storage_.bytes, old_size);
    storage_.heap.data = block;
    storage_.heap.length = new_size;
    SetSizeField(new_size);
    return;
  }
  if (old_size < new_size) {
    std::memset(storage_.bytes + old_size, 0, new_size - old_size);
  }
  SetSizeField(new_size);
}

void CDigestValue::CopyFrom(const CDigestValue& other) {
  if (!IsInline()) {
    delete[] storage_.heap.data;
  }
  Reset();
  size_and_type_[3] = other.size_and_type_[3];
  if (!other.IsInline()) {
    Resize(other.storage_.heap.length);
    std::memcpy(Data(), other.storage_.heap.data, other.storage_.heap.length);
  } else {
    std::memcpy(storage_.bytes, other.storage_.bytes, sizeof(storage_.bytes));
    SetSizeField(other.SizeField());
  }
}

namespace util {

std::string digest_to_hex(const CDigestValue& digest) {
  if (digest.Size() == 0) {
    return "NULL";
  }
  return bytes_to_hex(static_cast<std::size_t>(digest.Size()), digest.Data());
}

}  // namespace util
