/*
 * Stores a digest's bytes in a 16-byte union that either holds them directly or points at a heap
 * block. Beside it, a 4-byte field carries a 24-bit size and the kind. Every constructor starts
 * from Reset, and only Resize moves a value from inline storage to the heap; CopyFrom and Clear
 * release the block before resetting. IsInline compares the size field with 16, so once the field
 * holds a heap capacity the value stays on the heap even after shrinking, and Size then reads the
 * heap length instead.
 */
#include "crypto/digest_value.h"

#include <cstring>

#include "exc/runtime_exc.h"
#include "text/hex_text.h"

namespace {
const std::uint32_t kInlineSize = 16;
}  // namespace

CDigestValue::CDigestValue() { Reset(); }

CDigestValue::CDigestValue(const std::uint8_t (&bytes)[16]) {
  Reset();
  std::memcpy(m_storage.bytes, bytes, sizeof(m_storage.bytes));
  SetSizeField(kInlineSize);
  // The kind is set after SetSizeField, which touches only the three low bytes.
  m_size_and_type[3] = EDigestType_Md5;
}

CDigestValue::CDigestValue(std::uint64_t size, EDigestType type) {
  Reset();
  m_size_and_type[3] = type;
  Resize(size);
}

CDigestValue::CDigestValue(const CDigestValue& other) {
  Reset();
  CopyFrom(other);
}

CDigestValue::CDigestValue(const CDigestValue* other) {
  Reset();
  if (other != nullptr) CopyFrom(*other);
}

CDigestValue& CDigestValue::operator=(const CDigestValue* other) {
  if (other == nullptr) {
    Clear();
  } else if (other != this) {
    CopyFrom(*other);
  }
  return *this;
}

CDigestValue& CDigestValue::operator=(const CDigestValue& other) {
  if (this != &other) {
    CopyFrom(other);
  }
  return *this;
}

CDigestValue::~CDigestValue() {
  if (!IsInline()) {
    delete[] m_storage.heap.data;
  }
}

std::uint64_t CDigestValue::Size() const { return IsInline() ? SizeField() : m_storage.heap.length; }

std::uint8_t* CDigestValue::Data() { return IsInline() ? m_storage.bytes : m_storage.heap.data; }

const std::uint8_t* CDigestValue::Data() const { return IsInline() ? m_storage.bytes : m_storage.heap.data; }

std::uint8_t* CDigestValue::End() { return Data() + Size(); }

const std::uint8_t* CDigestValue::End() const { return Data() + Size(); }

std::uint8_t* CDigestValue::At(std::uint64_t index) { return Data() + index; }

const std::uint8_t* CDigestValue::At(std::uint64_t index) const { return Data() + index; }

bool CDigestValue::IsEmpty() const { return Size() == 0; }

CDigestValue::operator bool() const { return !IsEmpty(); }

void CDigestValue::Clear() {
  if (!IsInline()) delete[] m_storage.heap.data;
  Reset();
}

void CDigestValue::CopyMd5(std::uint8_t (&destination)[16]) const {
  if (Size() != 16) {
    throw exc::runtime_exc_t("Invalid md5 digest size: %1", static_cast<unsigned long>(Size()));
  }
  std::memcpy(destination, Data(), 16);
}

bool CDigestValue::operator==(const CDigestValue& other) const {
  return Size() == other.Size() && GetType() == other.GetType() &&
         std::memcmp(Data(), other.Data(), Size()) == 0;
}

bool CDigestValue::operator!=(const CDigestValue& other) const { return !(*this == other); }

bool CDigestValue::operator<(const CDigestValue& other) const {
  // Example: a 4-byte value is less than any 16-byte value, whatever its bytes.
  if (Size() != other.Size()) return Size() < other.Size();
  return std::memcmp(Data(), other.Data(), Size()) < 0;
}

EDigestType CDigestValue::GetType() const { return static_cast<EDigestType>(m_size_and_type[3]); }

std::uint32_t CDigestValue::SizeField() const {
  return std::uint32_t(m_size_and_type[0]) | (std::uint32_t(m_size_and_type[1]) << 8) |
         (std::uint32_t(m_size_and_type[2]) << 16);
}

void CDigestValue::SetSizeField(std::uint32_t size) {
  m_size_and_type[0] = static_cast<std::uint8_t>(size & 0xFF);
  m_size_and_type[1] = static_cast<std::uint8_t>((size >> 8) & 0xFF);
  m_size_and_type[2] = static_cast<std::uint8_t>((size >> 16) & 0xFF);
}

bool CDigestValue::IsInline() const { return SizeField() <= kInlineSize; }

// Leaves an empty value; the caller has released any heap block.
void CDigestValue::Reset() {
  std::memset(&m_storage, 0, sizeof(m_storage));
  SetSizeField(0);
  m_size_and_type[3] = EDigestType_Empty;
}

void CDigestValue::Resize(std::uint64_t size) {
  if (size > kMaxSize) {
    throw exc::runtime_exc_t("Failed to size digest value: size [%1] is not below 16777216 bytes.",
                             static_cast<unsigned long>(size));
  }
  const auto new_size = static_cast<std::uint32_t>(size);
  // On the heap the size field is the capacity. Growth past the capacity allocates a zeroed block
  // and copies the old length. Growth within it zeroes the bytes between the old and new length,
  // which may still hold data from before a shrink.
  if (!IsInline()) {
    if (SizeField() < new_size) {
      auto* block = new std::uint8_t[new_size]();
      std::memcpy(block, m_storage.heap.data, m_storage.heap.length);
      delete[] m_storage.heap.data;
      m_storage.heap.data = block;
      SetSizeField(new_size);
    } else if (m_storage.heap.length < new_size) {
      std::memset(m_storage.heap.data + m_storage.heap.length, 0, new_size - m_storage.heap.length);
    }
    m_storage.heap.length = new_size;
    return;
  }
  const std::uint32_t old_size = SizeField();
  // Example: 10 inline bytes resized to 20 get a zeroed 20-byte block with the first 10 bytes
  // copied and a size field of 20, so IsInline turns false.
  if (new_size > kInlineSize) {
    auto* block = new std::uint8_t[new_size]();
    std::memcpy(block, m_storage.bytes, old_size);
    m_storage.heap.data = block;
    m_storage.heap.length = new_size;
    SetSizeField(new_size);
    return;
  }
  // Inline growth zeroes the gap; shrinking only lowers the size field and leaves the tail bytes
  // in place.
  if (old_size < new_size) {
    std::memset(m_storage.bytes + old_size, 0, new_size - old_size);
  }
  SetSizeField(new_size);
}

void CDigestValue::CopyFrom(const CDigestValue& other) {
  if (!IsInline()) {
    delete[] m_storage.heap.data;
  }
  Reset();
  m_size_and_type[3] = other.m_size_and_type[3];
  // A heap source goes through Resize, which picks inline storage again when the source's length
  // is 16 or less, so the copy may be inline while the source is not.
  if (!other.IsInline()) {
    Resize(other.m_storage.heap.length);
    std::memcpy(Data(), other.m_storage.heap.data, other.m_storage.heap.length);
  } else {
    // All 16 inline bytes are copied, including any beyond the size.
    std::memcpy(m_storage.bytes, other.m_storage.bytes, sizeof(m_storage.bytes));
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

std::string GetDigestTypeName(EDigestType type) {
  switch (type) {
    case EDigestType_Md5:
      return "md5";
    case EDigestType_Blake3_128:
      return "blake3_128";
    case EDigestType_Uuid:
      return "uuid";
    case EDigestType_Sha256:
      return "sha256";
    case EDigestType_Empty:
      return "empty";
  }
  // Reached only for values outside the enumeration, since every named kind returns above.
  throw exc::runtime_exc_t("Unknown digest type [%1]", static_cast<unsigned>(type));
}
