/*
 * Keeps a key's type and bytes in a shared wiping array. Copy construction and assignment are
 * disabled, so duplication goes through Clone or GetDataCopy, which build new arrays. Clear, also
 * run by the destructor, zeroes the bytes before dropping them. Serialize and Deserialize use a
 * type, a byte count and the bytes, and ToAesKeyIVBlob reparses the bytes of an AES key.
 */
#include "crypto/key.h"

#include <boost/make_shared.hpp>

#include <cstdint>

#include "base/secure_zero_memory.h"
#include "crypto/aes_key_iv_blob.h"
#include "crypto/stream_length_check.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/checked_cast.h"
#include "text/number_text.h"

namespace crypto {

CKey::CKey(int type, const wiping_array_t& data)
    : m_type(type), m_data(boost::make_shared<wiping_array_t>(data.begin(), data.end())) {}

CKey::~CKey() { Clear(); }

void CKey::Clear() {
  // An empty key returns before the type reset, so clearing it twice, or destroying a cleared key,
  // changes nothing.
  if (m_data->empty()) return;
  posix::secure_zero_memory(m_data->data(), m_data->size());
  m_data->clear();
  m_type = enUnknownKey;
}

int CKey::GetType() const { return m_type; }

const wiping_array_t& CKey::GetData() const { return *m_data; }

boost::shared_ptr<wiping_array_t> CKey::GetDataCopy() const {
  return boost::make_shared<wiping_array_t>(m_data->begin(), m_data->end());
}

boost::shared_ptr<CKey> CKey::Clone() const { return boost::make_shared<CKey>(m_type, *m_data); }

bool CKey::IsSensitive() const { return true; }

bool CKey::Equals(const boost::shared_ptr<CKey>& other) const {
  if (!other) return false;
  return m_type == other->m_type && *m_data == *other->m_data;
}

void CKey::Serialize(io::binary_stream_tt& stream) const {
  const int32_t type = m_type;
  // checked_cast refuses a byte array too large for the 32-bit count.
  const uint32_t count = util::checked_cast<uint32_t>(m_data->size());
  stream.write_exact(&type, sizeof type);
  stream.write_exact(&count, sizeof count);
  if (count != 0) stream.write_exact(m_data->data(), count);
}

boost::shared_ptr<CKey> CKey::Deserialize(io::binary_stream_tt& stream) {
  try {
    int32_t type = 0;
    uint32_t count = 0;
    stream.read_exact(&type, sizeof type);
    stream.read_exact(&count, sizeof count);
    // Runs before read_exact_bytes, so a forged count is refused before a buffer of that size is
    // made.
    detail::check_length_before_reading(stream, count, detail::length_field_t::bytes);
    wiping_array_t bytes;
    io::read_exact_bytes(stream, bytes, count);
    return boost::make_shared<CKey>(type, bytes);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to de-serialize encryption key from memory stream.", e);
  }
}

boost::shared_ptr<CAesKeyIVBlob> CKey::ToAesKeyIVBlob() const {
  try {
    // Any other type is refused before its bytes are read as a blob.
    if (m_type != enAESIVKey) {
      throw exc::runtime_exc_t("Unexpected key type: '%1'.", KeyTypeToString(m_type));
    }
    return CAesKeyIVBlob::Deserialize(m_data);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to cast key blob to AES key.", e);
  }
}

std::string KeyTypeToString(int type) {
  switch (type) {
    case CKey::enPrivateKey:
      return "enPrivateKey";
    case CKey::enPublicKey:
      return "enPublicKey";
    case CKey::enAESIVKey:
      return "enAESIVKey";
    case CKey::enUnknownKey:
      return "enUnknownKey";
    default:
      return util::to_string(type);
  }
}

}  // namespace crypto
