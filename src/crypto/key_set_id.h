#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

#include "base/byte_array.h"
#include "io/binary_stream.h"
#include "io/io_dev.h"

// The key set identifier: 16 raw bytes naming one key set, printed as 32 lower-case hexadecimal
// digits and serialized as a uint32 length (16) followed by the bytes, in host byte order.
namespace crypto {

struct SRawKeySetId {
  static constexpr size_t kSize = 16;

  // All 16 bytes zero: the null identifier.
  constexpr SRawKeySetId() : bytes{} {}

  // In the order in which they are printed and serialized.
  unsigned char bytes[kSize];
};

// memcmp order: bytewise unsigned, first byte most significant. The key of the runtime key store's
// map.
bool operator==(const SRawKeySetId& left, const SRawKeySetId& right);
bool operator!=(const SRawKeySetId& left, const SRawKeySetId& right);
bool operator<(const SRawKeySetId& left, const SRawKeySetId& right);

class CKeySetId {
 public:
  constexpr CKeySetId() : m_raw() {}
  explicit CKeySetId(const SRawKeySetId& raw) : m_raw(raw) {}

  static boost::shared_ptr<CKeySetId> Create(const SRawKeySetId& raw);
  // An empty pointer gives an empty pointer; an array of other than 16 bytes throws
  // "Cannot initialize keyset id by blob: unexpected length of the blob '<n>' ( expected: '16').".
  static boost::shared_ptr<CKeySetId> CreateFromBlob(const boost::shared_ptr<cnt::array_t<char>>& blob);
  // The same check; its message has no blank after the parenthesis: "... '<n>' (expected: '16').".
  static boost::shared_ptr<CKeySetId> CreateFromBlob(const cnt::array_t<char>& blob);
  static boost::shared_ptr<CKeySetId> CreateNull();

  // The process-wide null identifier, zero from before any static initialiser runs.
  static const CKeySetId& Null();

  const SRawKeySetId& GetRaw() const;
  bool IsNull() const;
  boost::shared_ptr<cnt::array_t<char>> ToBlob() const;
  std::string ToString() const;

  // Each pair of the first 32 characters is read with strtoul in base 16 and must be consumed whole,
  // so upper case passes, and so does whatever strtoul allows before a digit (a blank, a sign). A pair
  // that fails, also one the text is too short to fill, throws
  // "Cannot decode keyset id from string '<text>' at location <2k>.". Characters after the 32nd are
  // ignored.
  static SRawKeySetId FromString(const std::string& text);

  // The 20-byte form. Reading refuses a length other than 16 ("Serialized size of the SRawKeySetId is
  // unexpected (<length as int32>). Expected size: '16'.") and cut input with the stream's message,
  // under the trace entry "Failed to deserialize keyset.".
  static void Serialize(io::binary_stream_tt& stream, const CKeySetId& id);
  static boost::shared_ptr<CKeySetId> Deserialize(io::binary_stream_tt& stream);
  // The same over a one-direction device that the caller keeps owning.
  static void Serialize(io::IWriteOnlyDev* device, const SRawKeySetId& raw);
  static void Deserialize(io::IReadOnlyDev* device, SRawKeySetId& raw);
  static uint32_t GetSerializedSize();

  // The 16 bytes alone, without the length; exact, so cut input fails with the stream's message.
  void WriteRaw(io::binary_stream_tt& stream) const;
  static SRawKeySetId ReadRaw(io::binary_stream_tt& stream);

 private:
  SRawKeySetId m_raw;
};

bool operator==(const CKeySetId& left, const CKeySetId& right);
bool operator!=(const CKeySetId& left, const CKeySetId& right);
bool operator<(const CKeySetId& left, const CKeySetId& right);

// Shared identifiers: an empty pointer and a pointer to the null identifier both mean "no identifier"
// and equal each other; neither equals a set identifier. These overloads are found by argument
// lookup and win over boost's pointer comparison, so `a == b` compares values, never addresses.
bool operator==(const boost::shared_ptr<CKeySetId>& left, const boost::shared_ptr<CKeySetId>& right);
bool operator!=(const boost::shared_ptr<CKeySetId>& left, const boost::shared_ptr<CKeySetId>& right);
bool operator==(const CKeySetId& left, const boost::shared_ptr<CKeySetId>& right);
bool operator!=(const CKeySetId& left, const boost::shared_ptr<CKeySetId>& right);

bool IsNullKeySetId(const boost::shared_ptr<CKeySetId>& id);
// The identifier, or the null identifier for an empty pointer.
const CKeySetId& GetKeySetIdOrNull(const boost::shared_ptr<CKeySetId>& id);

// Orders shared identifiers: an empty pointer before every set one (the null identifier included),
// set ones by operator<.
struct KeySetIdLess {
  bool operator()(const boost::shared_ptr<CKeySetId>& left, const boost::shared_ptr<CKeySetId>& right) const;
};

}  // namespace crypto
