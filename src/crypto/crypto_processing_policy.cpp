/*
 * Holds a processing switch, an optional target key-set identifier and an opaque flag, and derives
 * the policy type from the switch and the target. Serialize writes the type and flag as two 32-bit
 * words, plus the identifier only for enCrypt. Deserialize reads them back and rebuilds the switch
 * and target from the type. The stream overloads do the work; the device overloads first wrap the
 * device in a binary stream.
 */
#include "crypto/crypto_processing_policy.h"

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/format_text.h"
#include "text/number_text.h"

namespace crypto {

CCryptoProcessingPolicy::CCryptoProcessingPolicy() : m_flag(false), m_processing(false) {}

CCryptoProcessingPolicy::CCryptoProcessingPolicy(bool processing, const boost::shared_ptr<CKeySetId>& target,
                                                 bool flag)
    : m_flag(flag), m_processing(processing), m_target(target) {}

int32_t CCryptoProcessingPolicy::GetType() const {
  if (!m_processing) return enNoCryptoProcessing;
  // A target held while processing is off is ignored here, so such a policy serializes as type 0
  // and loses its target on a round trip.
  return m_target ? enCrypt : enDecrypt;
}

bool CCryptoProcessingPolicy::IsProcessing() const { return m_processing; }

bool CCryptoProcessingPolicy::GetFlag() const { return m_flag; }

boost::shared_ptr<CKeySetId> CCryptoProcessingPolicy::GetTargetKeySetId() const { return m_target; }

const CKeySetId& CCryptoProcessingPolicy::GetTargetKeySetIdOrThrow() const {
  if (!m_target) {
    throw exc::runtime_exc_t("Encryption key is not specified for crypto processing policy (type:'%1').",
                             GetPolicyTypeName(GetType()));
  }
  return *m_target;
}

std::string CCryptoProcessingPolicy::GetPolicyTypeName(int32_t type) {
  switch (type) {
    case enNoCryptoProcessing:
      return "enNoCryptoProcessing";
    case enDecrypt:
      return "enDecrypt";
    case enCrypt:
      return "enCrypt";
    default:
      return util::to_string(type);
  }
}

std::string CCryptoProcessingPolicy::ToString() const {
  return util::format_text("Policy: '%1', target keyset ID: '%2'", GetPolicyTypeName(GetType()),
                           m_target ? m_target->ToString() : std::string("null"));
}

void CCryptoProcessingPolicy::Serialize(io::binary_stream_tt& stream) const {
  const uint32_t type = static_cast<uint32_t>(GetType());
  const uint32_t flag = m_flag ? 1 : 0;
  stream.write_exact(&type, sizeof type);
  stream.write_exact(&flag, sizeof flag);
  // Type 2 arises only when a target pointer is set, so the dereference has an object.
  if (type == enCrypt) CKeySetId::Serialize(stream, *m_target);
}

void CCryptoProcessingPolicy::Serialize(const boost::shared_ptr<io::io_dev_t>& device) const {
  io::binary_stream_tt stream(device);
  Serialize(stream);
}

CCryptoProcessingPolicy CCryptoProcessingPolicy::Deserialize(io::binary_stream_tt& stream) {
  try {
    uint32_t type = 0;
    uint32_t flag = 0;
    stream.read_exact(&type, sizeof type);
    stream.read_exact(&flag, sizeof flag);
    if (type == enNoCryptoProcessing) return CCryptoProcessingPolicy(false, nullptr, flag != 0);
    if (type == enDecrypt) return CCryptoProcessingPolicy(true, nullptr, flag != 0);
    // Example: type 7 with flag 5 reads an identifier and yields an enCrypt policy whose flag is
    // true.
    return CCryptoProcessingPolicy(true, CKeySetId::Deserialize(stream), flag != 0);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to deserialize crypto policy.", e);
  }
}

CCryptoProcessingPolicy CCryptoProcessingPolicy::Deserialize(const boost::shared_ptr<io::io_dev_t>& device) {
  io::binary_stream_tt stream(device);
  return Deserialize(stream);
}

}  // namespace crypto
