/*
 * Implements the key set identifier: a fixed-size raw byte array wrapped in CKeySetId, with
 * comparisons, lowercase hexadecimal text, blob conversion and a length-prefixed binary form. Raw
 * arrays compare byte by byte with memcmp, and the CKeySetId and shared-pointer operators build on
 * that, treating an empty pointer and the null identifier as the same. Serialize writes a 32-bit
 * length prefix and then the raw bytes. Deserialize checks that prefix against the raw size before
 * reading, and the device overloads wrap a device in a stream adapter so both paths share one
 * format.
 */
#include "crypto/key_set_id.h"

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <cstring>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "io/io_dev_adapters.h"

namespace crypto {

namespace {

// Held as uint32_t so that Serialize can write it directly as the length prefix.
const uint32_t kRawSize = SRawKeySetId::kSize;

// Constant-initialised (constexpr constructor), so it is zero before any static initialiser asks.
constexpr CKeySetId kNullKeySetId;

// Shared by both CreateFromBlob overloads; the format receives the actual length first and the
// expected size second.
[[noreturn]] void throw_blob_length(size_t length, const char* format) {
  throw exc::runtime_exc_t(format, length, kRawSize);
}

// The caller has already checked that `bytes` holds exactly kRawSize bytes.
SRawKeySetId raw_from_bytes(const char* bytes) {
  SRawKeySetId raw;
  std::memcpy(raw.bytes, bytes, kRawSize);
  return raw;
}

}  // namespace

bool operator==(const SRawKeySetId& left, const SRawKeySetId& right) {
  return std::memcmp(left.bytes, right.bytes, SRawKeySetId::kSize) == 0;
}

bool operator!=(const SRawKeySetId& left, const SRawKeySetId& right) { return !(left == right); }

// memcmp compares unsigned bytes, so this order matches comparing the fixed-width lowercase hex
// strings from ToString.
bool operator<(const SRawKeySetId& left, const SRawKeySetId& right) {
  return std::memcmp(left.bytes, right.bytes, SRawKeySetId::kSize) < 0;
}

boost::shared_ptr<CKeySetId> CKeySetId::Create(const SRawKeySetId& raw) {
  return boost::make_shared<CKeySetId>(raw);
}

boost::shared_ptr<CKeySetId> CKeySetId::CreateFromBlob(const boost::shared_ptr<cnt::array_t<char>>& blob) {
  // An empty pointer gives an empty pointer, not a null identifier; the reference overload below
  // has no such case.
  if (!blob) return boost::shared_ptr<CKeySetId>();
  if (blob->size() != kRawSize) {
    throw_blob_length(
        blob->size(),
        "Cannot initialize keyset id by blob: unexpected length of the blob '%1' ( expected: '%2').");
  }
  return Create(raw_from_bytes(blob->data()));
}

boost::shared_ptr<CKeySetId> CKeySetId::CreateFromBlob(const cnt::array_t<char>& blob) {
  if (blob.size() != kRawSize) {
    throw_blob_length(
        blob.size(),
        "Cannot initialize keyset id by blob: unexpected length of the blob '%1' (expected: '%2').");
  }
  return Create(raw_from_bytes(blob.data()));
}

boost::shared_ptr<CKeySetId> CKeySetId::CreateNull() { return boost::make_shared<CKeySetId>(); }

const CKeySetId& CKeySetId::Null() { return kNullKeySetId; }

const SRawKeySetId& CKeySetId::GetRaw() const { return m_raw; }

bool CKeySetId::IsNull() const { return m_raw == kNullKeySetId.m_raw; }

// Copies the raw bytes into a new array of exactly kRawSize bytes, a length CreateFromBlob accepts
// back.
boost::shared_ptr<cnt::array_t<char>> CKeySetId::ToBlob() const {
  const char* bytes = reinterpret_cast<const char*>(m_raw.bytes);
  return boost::make_shared<cnt::array_t<char>>(bytes, bytes + kRawSize);
}

std::string CKeySetId::ToString() const {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * kRawSize);
  // High nibble first: byte 0x3f gives "3f", so the text is twice the raw size long.
  for (const unsigned char byte : m_raw.bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

SRawKeySetId CKeySetId::FromString(const std::string& text) {
  SRawKeySetId raw;
  // Byte k comes from the two characters at position 2k; characters past twice the raw size are
  // ignored.
  for (size_t k = 0; k < kRawSize; ++k) {
    const size_t position = 2 * k;
    char pair[3] = {};
    // pair stays NUL-terminated, so text that ends early leaves strtoul fewer than two characters.
    for (size_t i = 0; i < 2 && position + i < text.size(); ++i) pair[i] = text[position + i];
    char* end = nullptr;
    const unsigned long value = std::strtoul(pair, &end, 16);
    // strtoul has to consume both characters. For a lone "0" at the end of the text it stops at
    // pair + 1, and for "zz" it stops at pair; either case throws with that byte's starting
    // position.
    if (end != pair + 2) {
      throw exc::runtime_exc_t("Cannot decode keyset id from string '%1' at location %2.", text, position);
    }
    raw.bytes[k] = static_cast<unsigned char>(value & 0xff);
  }
  return raw;
}

void CKeySetId::Serialize(io::binary_stream_tt& stream, const CKeySetId& id) {
  // The length prefix comes first so that Deserialize can reject data written with a different
  // size.
  stream.write_exact(&kRawSize, sizeof kRawSize);
  id.WriteRaw(stream);
}

boost::shared_ptr<CKeySetId> CKeySetId::Deserialize(io::binary_stream_tt& stream) {
  try {
    uint32_t length = 0;
    stream.read_exact(&length, sizeof length);
    if (length != kRawSize) {
      throw exc::runtime_exc_t("Serialized size of the SRawKeySetId is unexpected (%1). Expected size: '%2'.",
                               static_cast<int32_t>(length), kRawSize);
    }
    return Create(ReadRaw(stream));
  } catch (const std::exception& e) {
    // Every failure, including a short read of the prefix or the bytes, gets this trace entry.
    exc::rethrow_with_trace("Failed to deserialize keyset.", e);
  }
}

void CKeySetId::Serialize(io::IWriteOnlyDev* device, const SRawKeySetId& raw) {
  // `device` is dereferenced to build the adapter, so it must not be null.
  io::binary_stream_tt stream(boost::make_shared<io::io_dev_write_adapter_t<io::IWriteOnlyDev>>(*device));
  Serialize(stream, CKeySetId(raw));
}

void CKeySetId::Deserialize(io::IReadOnlyDev* device, SRawKeySetId& raw) {
  io::binary_stream_tt stream(boost::make_shared<io::io_dev_read_adapter_t<io::IReadOnlyDev>>(*device));
  // `raw` is assigned only after a successful read; on failure the caller's value is left as it
  // was.
  raw = Deserialize(stream)->GetRaw();
}

// Matches Serialize: the 32-bit length prefix plus the raw bytes.
uint32_t CKeySetId::GetSerializedSize() { return sizeof(uint32_t) + kRawSize; }

void CKeySetId::WriteRaw(io::binary_stream_tt& stream) const { stream.write_exact(m_raw.bytes, kRawSize); }

SRawKeySetId CKeySetId::ReadRaw(io::binary_stream_tt& stream) {
  SRawKeySetId raw;
  stream.read_exact(raw.bytes, kRawSize);
  return raw;
}

bool operator==(const CKeySetId& left, const CKeySetId& right) { return left.GetRaw() == right.GetRaw(); }

bool operator!=(const CKeySetId& left, const CKeySetId& right) { return !(left == right); }

bool operator<(const CKeySetId& left, const CKeySetId& right) { return left.GetRaw() < right.GetRaw(); }

// Reduces to the mixed overload below, so two empty pointers, or an empty pointer and a null
// identifier, compare equal.
bool operator==(const boost::shared_ptr<CKeySetId>& left, const boost::shared_ptr<CKeySetId>& right) {
  return GetKeySetIdOrNull(left) == right;
}

bool operator!=(const boost::shared_ptr<CKeySetId>& left, const boost::shared_ptr<CKeySetId>& right) {
  return !(left == right);
}

bool operator==(const CKeySetId& left, const boost::shared_ptr<CKeySetId>& right) {
  const bool left_null = left.IsNull();
  const bool right_null = IsNullKeySetId(right);
  if (left_null || right_null) return left_null && right_null;
  return left == *right;
}

bool operator!=(const CKeySetId& left, const boost::shared_ptr<CKeySetId>& right) { return !(left == right); }

bool IsNullKeySetId(const boost::shared_ptr<CKeySetId>& id) { return !id || id->IsNull(); }

const CKeySetId& GetKeySetIdOrNull(const boost::shared_ptr<CKeySetId>& id) {
  return id ? *id : CKeySetId::Null();
}

bool KeySetIdLess::operator()(const boost::shared_ptr<CKeySetId>& left,
                              const boost::shared_ptr<CKeySetId>& right) const {
  // Empty pointers sort before any identifier and are equivalent to each other, which keeps
  // std::sort's ordering consistent. A pointer holding the null identifier is ordered by its bytes
  // like any other.
  if (!left || !right) return !left && right;
  return *left < *right;
}

}  // namespace crypto
