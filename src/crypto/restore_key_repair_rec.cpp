/*
 * Holds a master key set identifier with a restore blob, and writes or reads them as one record: a
 * uint32 id length that must be 16, the 16 id bytes, a uint32 blob length, then the blob, in host
 * byte order. The constructor refuses null for either member, so Serialize can dereference both.
 * Deserialize passes the declared blob length to check_length_before_reading before reading any
 * blob byte. Any failure on either path is rethrown with a trace entry that names its direction.
 */
#include "crypto/restore_key_repair_rec.h"

#include <boost/make_shared.hpp>

#include <cstdint>

#include "crypto/stream_length_check.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "text/checked_cast.h"

namespace crypto {

namespace {

const uint32_t kIdSize = SRawKeySetId::kSize;

}  // namespace

CRestoreKeyRepairRec::CRestoreKeyRepairRec(const boost::shared_ptr<CKeySetId>& masterKeyId,
                                           const boost::shared_ptr<wiping_array_t>& restoreBlob)
    : m_masterKeyId(masterKeyId), m_restoreBlob(restoreBlob) {
  if (!m_masterKeyId) throw exc::runtime_exc_t("Master key id cannot be null");
  if (!m_restoreBlob) throw exc::runtime_exc_t("Restore blob cannot be null");
}

boost::shared_ptr<CKeySetId> CRestoreKeyRepairRec::GetMasterKeyId() const { return m_masterKeyId; }

const boost::shared_ptr<wiping_array_t>& CRestoreKeyRepairRec::GetRestoreBlob() const {
  return m_restoreBlob;
}

void CRestoreKeyRepairRec::Serialize(io::binary_stream_tt& stream) const {
  try {
    stream.write_exact(&kIdSize, sizeof kIdSize);
    m_masterKeyId->WriteRaw(stream);
    // Narrowed with checked_cast rather than a plain cast, because the length field holds only 32
    // bits.
    const uint32_t length = util::checked_cast<uint32_t>(m_restoreBlob->size());
    stream.write_exact(&length, sizeof length);
    // An empty blob writes only its zero length, so an empty array's data() is never passed to the
    // stream.
    if (length != 0) stream.write_exact(m_restoreBlob->data(), length);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to serialize keyset repair record from memory stream.", e);
  }
}

boost::shared_ptr<CRestoreKeyRepairRec> CRestoreKeyRepairRec::Deserialize(io::binary_stream_tt& stream) {
  try {
    uint32_t id_size = 0;
    stream.read_exact(&id_size, sizeof id_size);
    if (id_size != kIdSize) {
      // The value is printed as int32, as CKeySetId's deserialisation does, so 0xFFFFFFFF shows as
      // -1.
      throw exc::runtime_exc_t("The size of the serialized keyset id is unexpected (%1).",
                               static_cast<int32_t>(id_size));
    }
    const boost::shared_ptr<CKeySetId> master = CKeySetId::Create(CKeySetId::ReadRaw(stream));
    uint32_t length = 0;
    stream.read_exact(&length, sizeof length);
    detail::check_length_before_reading(stream, length, detail::length_field_t::bytes);
    // The blob is read into a wiping array, the type the constructor takes.
    auto blob = boost::make_shared<wiping_array_t>();
    io::read_exact_bytes(stream, *blob, length);
    return boost::make_shared<CRestoreKeyRepairRec>(master, blob);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to de-serialize keyset repair record from memory stream.", e);
  }
}

}  // namespace crypto
