#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

#include "crypto/key_set_id.h"
#include "io/binary_stream.h"
#include "io/io_dev.h"

namespace crypto {

// Whether data passes through crypto processing and, when it is encrypted, into which key set. The
// type is derived, never stored:
//   0 "enNoCryptoProcessing"  processing off
//   1 "enDecrypt"             processing on, no target
//   2 "enCrypt"               processing on, a target pointer (even one to the null identifier)
// The flag is carried and serialized but not interpreted here.
//
// Binary form, host byte order: uint32 type, uint32 flag (1 or 0; any non-zero value reads as true),
// then for type 2 the 20-byte identifier form. Any type other than 0 and 1 reads an identifier and
// becomes type 2.
class CCryptoProcessingPolicy {
 public:
  enum : int32_t { enNoCryptoProcessing = 0, enDecrypt = 1, enCrypt = 2 };

  CCryptoProcessingPolicy();
  // The target pointer is shared, not copied.
  CCryptoProcessingPolicy(bool processing, const boost::shared_ptr<CKeySetId>& target, bool flag);

  int32_t GetType() const;
  bool IsProcessing() const;
  bool GetFlag() const;
  boost::shared_ptr<CKeySetId> GetTargetKeySetId() const;
  // Without a target throws "Encryption key is not specified for crypto processing policy
  // (type:'<type name>').".
  const CKeySetId& GetTargetKeySetIdOrThrow() const;

  // The name of the table above, or the value in signed decimal.
  static std::string GetPolicyTypeName(int32_t type);
  // "Policy: '<type name>', target keyset ID: '<hex or null>'".
  std::string ToString() const;

  void Serialize(io::binary_stream_tt& stream) const;
  void Serialize(const boost::shared_ptr<io::io_dev_t>& device) const;
  // Failures carry the trace entry "Failed to deserialize crypto policy.".
  static CCryptoProcessingPolicy Deserialize(io::binary_stream_tt& stream);
  static CCryptoProcessingPolicy Deserialize(const boost::shared_ptr<io::io_dev_t>& device);

 private:
  bool m_flag;
  bool m_processing;
  boost::shared_ptr<CKeySetId> m_target;
};

}  // namespace crypto
