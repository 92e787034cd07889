#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "crypto/wiping_array.h"
#include "io/binary_stream.h"

namespace crypto {

class CAesKeyIVBlob;

// One key: its type and its bytes, held in a wiping array. Keys pass through the library (key files,
// messages, the key store); none is built into it.
//
// Serialized, in host byte order: int32 type, uint32 byte count n, the n bytes.
class CKey {
 public:
  enum EKeyType {
    enPrivateKey = 0,
    enPublicKey = 1,
    enAESIVKey = 2,
    enUnknownKey = 101,
  };

  // Copies the bytes into a new wiping array. Any type value is kept as given.
  CKey(int type, const wiping_array_t& data);
  // Wipes the bytes as Clear does.
  ~CKey();

  CKey(const CKey&) = delete;
  CKey& operator=(const CKey&) = delete;

  // A key with bytes has them overwritten with zeros, loses them and becomes enUnknownKey; an empty
  // key keeps its type. Every holder of this key sees the change.
  void Clear();

  int GetType() const;
  // The key's own bytes, not a copy.
  const wiping_array_t& GetData() const;
  boost::shared_ptr<wiping_array_t> GetDataCopy() const;
  boost::shared_ptr<CKey> Clone() const;
  // Every key is sensitive, whatever its type.
  bool IsSensitive() const;
  // Same type and same bytes; an empty pointer is never equal.
  bool Equals(const boost::shared_ptr<CKey>& other) const;

  // Writes the key's bytes in the clear.
  void Serialize(io::binary_stream_tt& stream) const;
  // The count is refused before anything is allocated (see stream_length_check.h); cut input fails
  // with the stream's message. Failures carry the trace entry "Failed to de-serialize encryption key
  // from memory stream.".
  static boost::shared_ptr<CKey> Deserialize(io::binary_stream_tt& stream);

  // Only an enAESIVKey: its bytes (shared, not copied) parsed as an AES key/IV blob. Failures carry
  // the trace entry "Failed to cast key blob to AES key.".
  boost::shared_ptr<CAesKeyIVBlob> ToAesKeyIVBlob() const;

 private:
  int m_type;
  boost::shared_ptr<wiping_array_t> m_data;
};

// "enPrivateKey", "enPublicKey", "enAESIVKey", "enUnknownKey", or the value in signed decimal.
std::string KeyTypeToString(int type);

}  // namespace crypto
