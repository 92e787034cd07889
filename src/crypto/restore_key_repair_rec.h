#pragma once

#include <boost/shared_ptr.hpp>

#include "crypto/key_set_id.h"
#include "crypto/wiping_array.h"
#include "io/binary_stream.h"

namespace crypto {

// Names a master key set and carries an opaque restore blob; the key set collection follows these
// records from a key set to its masters. Never changes after construction.
//
// Serialized, host byte order: uint32 16, the 16 master identifier bytes, uint32 blob length B, the B
// blob bytes.
class CRestoreKeyRepairRec {
 public:
  // Shares both. An empty id throws "Master key id cannot be null", then an empty blob pointer
  // "Restore blob cannot be null" (an empty array is a blob).
  CRestoreKeyRepairRec(const boost::shared_ptr<CKeySetId>& masterKeyId,
                       const boost::shared_ptr<wiping_array_t>& restoreBlob);

  boost::shared_ptr<CKeySetId> GetMasterKeyId() const;
  const boost::shared_ptr<wiping_array_t>& GetRestoreBlob() const;

  // Failures carry the trace entry "Failed to serialize keyset repair record from memory stream.".
  void Serialize(io::binary_stream_tt& stream) const;
  // An identifier length other than 16 throws "The size of the serialized keyset id is unexpected
  // (<length as int32>)."; B is refused before anything is allocated (see stream_length_check.h); cut
  // input fails with the stream's message. Failures carry the trace entry "Failed to de-serialize
  // keyset repair record from memory stream.".
  static boost::shared_ptr<CRestoreKeyRepairRec> Deserialize(io::binary_stream_tt& stream);

 private:
  boost::shared_ptr<CKeySetId> m_masterKeyId;
  boost::shared_ptr<wiping_array_t> m_restoreBlob;
};

}  // namespace crypto
