/*
 * Represents a key set: identifier, algorithm, role, description, timestamp, keys and repair
 * records, all guarded by one lock member. Each accessor takes the lock for its own read or write,
 * and getters return copies of the vectors, so callers iterate without holding it. Clone shares
 * the key and record objects, while DeepClone makes new keys and drops the records.
 * DeepCloneWithRepairRecords also appends extra records whose master id is not yet present.
 * Serialize and Deserialize share a fixed field order under version 1, and free functions name
 * algorithms and roles.
 */
#include "crypto/key_set.h"

#include <boost/make_shared.hpp>

#include <set>
#include <utility>

#include "crypto/stream_length_check.h"
#include "exc/runtime_exc.h"
#include "logging/process_log.h"
#include "text/checked_cast.h"
#include "text/format_text.h"
#include "text/number_text.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace crypto {

namespace {

const uint32_t kKeySetVersion = 1;

// Read once per process: a later change of the log's masking does not reach key set texts.
bool is_log_masking() {
  // The static is initialized once, on the first call, even when threads race.
  static const bool masking = logging::log_t::instance()->is_masking();
  return masking;
}

template <class T>
void write_value(io::binary_stream_tt& stream, const T& value) {
  stream.write_exact(&value, sizeof value);
}

template <class T>
T read_value(io::binary_stream_tt& stream) {
  T value{};
  stream.read_exact(&value, sizeof value);
  return value;
}

std::wstring read_description(io::binary_stream_tt& stream) {
  const uint32_t length = read_value<uint32_t>(stream);
  // The length is checked against the stream before read_bytes allocates a string of that size;
  // the bytes are then decoded from UTF-8.
  detail::check_length_before_reading(stream, length, detail::length_field_t::text);
  std::string utf8;
  io::detail::read_bytes(stream, utf8, length);
  return util::utf8_to_unicode(utf8);
}

}  // namespace

CKeySet::CKeySet(const boost::shared_ptr<CKeySetId>& id, int algorithm, const std::wstring& description,
                 int role, const std::vector<boost::shared_ptr<CKey>>& keys,
                 const std::vector<boost::shared_ptr<CRestoreKeyRepairRec>>& repairRecords,
                 const util::filetime_t& timestamp)
    : m_algorithm(algorithm),
      m_id(id),
      m_description(description),
      m_keys(keys),
      m_repairRecords(repairRecords),
      m_role(role),
      m_timestamp(timestamp) {
  // Refused here so that ToString and Serialize can dereference m_id without a check.
  if (!m_id) throw exc::runtime_exc_t("Key set id cannot be null");
}

boost::shared_ptr<CKeySetId> CKeySet::GetId() const {
  lock_t lock(m_lock);
  return m_id;
}

int CKeySet::GetAlgorithm() const {
  lock_t lock(m_lock);
  return m_algorithm;
}

int CKeySet::GetRole() const {
  lock_t lock(m_lock);
  return m_role;
}

void CKeySet::SetRole(int role) {
  lock_t lock(m_lock);
  m_role = role;
}

std::string CKeySet::GetAlgorithmName() const { return AlgorithmToString(GetAlgorithm()); }

std::string CKeySet::GetRoleName() const { return RoleToString(GetRole()); }

const std::wstring& CKeySet::GetDescription() const {
  lock_t lock(m_lock);
  return m_description;
}

util::filetime_t CKeySet::GetTimestamp() const {
  lock_t lock(m_lock);
  return m_timestamp;
}

std::string CKeySet::GetTimestampText() const { return GetTimestamp().to_readable_string(); }

std::vector<boost::shared_ptr<CKey>> CKeySet::GetKeys() const {
  lock_t lock(m_lock);
  return m_keys;
}

void CKeySet::GetKeys(std::vector<boost::shared_ptr<CKey>>& keys) const {
  lock_t lock(m_lock);
  keys = m_keys;
}

void CKeySet::SetKeys(const std::vector<boost::shared_ptr<CKey>>& keys) {
  lock_t lock(m_lock);
  m_keys = keys;
}

void CKeySet::AddKey(const boost::shared_ptr<CKey>& key) {
  lock_t lock(m_lock);
  m_keys.push_back(key);
}

boost::shared_ptr<CKey> CKeySet::FindKey(int type) const {
  lock_t lock(m_lock);
  for (const auto& key : m_keys) {
    // The first key of the type wins; a later key of the same type is never returned.
    if (key->GetType() == type) return key;
  }
  return boost::shared_ptr<CKey>();
}

bool CKeySet::HasKeys() const {
  lock_t lock(m_lock);
  return !m_keys.empty();
}

void CKeySet::WipeKeys() {
  lock_t lock(m_lock);
  // Clear acts on the key objects themselves, so sets made by Clone, which share them, lose their
  // bytes too, while DeepClone copies keep theirs.
  for (const auto& key : m_keys) key->Clear();
}

bool CKeySet::HasRepairRecords() const {
  lock_t lock(m_lock);
  return !m_repairRecords.empty();
}

std::vector<boost::shared_ptr<CRestoreKeyRepairRec>> CKeySet::GetRepairRecords() const {
  lock_t lock(m_lock);
  return m_repairRecords;
}

void CKeySet::GetRepairRecords(std::vector<boost::shared_ptr<CRestoreKeyRepairRec>>& records) const {
  lock_t lock(m_lock);
  records = m_repairRecords;
}

void CKeySet::SetRepairRecords(const std::vector<boost::shared_ptr<CRestoreKeyRepairRec>>& records) {
  lock_t lock(m_lock);
  m_repairRecords = records;
}

void CKeySet::AddRepairRecord(const boost::shared_ptr<CKeySetId>& masterKeyId,
                              const boost::shared_ptr<wiping_array_t>& restoreBlob) {
  // The record is built before the lock is taken, keeping the allocation outside it.
  auto record = boost::make_shared<CRestoreKeyRepairRec>(masterKeyId, restoreBlob);
  lock_t lock(m_lock);
  m_repairRecords.push_back(record);
}

void CKeySet::AddRepairRecord(const boost::shared_ptr<CRestoreKeyRepairRec>& record) {
  // Stores a new record made from the given record's master id and blob, not the given object
  // itself.
  AddRepairRecord(record->GetMasterKeyId(), record->GetRestoreBlob());
}

boost::shared_ptr<CKeySet> CKeySet::FindRepairKeySet(int role, const key_set_map_t& keySets) const {
  // Iterates a copy, so the lock is not held while other key sets are asked for their role. The
  // first record whose master is in the map with the wanted role decides, and records with no
  // master are passed over.
  for (const auto& record : GetRepairRecords()) {
    const boost::shared_ptr<CKeySetId> master = record->GetMasterKeyId();
    if (!master) continue;
    const auto found = keySets.find(master->GetRaw());
    if (found != keySets.end() && found->second->GetRole() == role) return found->second;
  }
  return boost::shared_ptr<CKeySet>();
}

std::string CKeySet::ToString() const {
  lock_t lock(m_lock);
  std::string text = "ID: " + m_id->ToString() + " (" + RoleToString(m_role) + ")";
  // With masking on, only the ID and role appear, for example "ID: <id> (storage)"; the counts and
  // master ids are added only when masking is off.
  if (is_log_masking()) return text;
  text += ", keys: " + util::to_string(m_keys.size()) +
          ", repair records: " + util::to_string(m_repairRecords.size());
  if (!m_repairRecords.empty()) {
    text += " (master keys:";
    for (const auto& record : m_repairRecords) {
      text += " " + GetKeySetIdOrNull(record->GetMasterKeyId()).ToString();
    }
    text += ")";
  }
  return text;
}

bool CKeySet::Equals(const boost::shared_ptr<CKeySet>& other) const {
  if (!other) return false;
  // Everything of the other key set first, each read under its lock alone.
  const int other_algorithm = other->GetAlgorithm();
  const int other_role = other->GetRole();
  const size_t other_description_length = other->GetDescription().size();
  const boost::shared_ptr<CKeySetId> other_id = other->GetId();
  const std::vector<boost::shared_ptr<CKey>> other_keys = other->GetKeys();

  // Taking this lock only after the other set's reads means no thread holds two key-set locks at
  // once, so two sets comparing each other in opposite directions cannot deadlock.
  lock_t lock(m_lock);
  if (m_algorithm != other_algorithm || m_role != other_role) return false;
  if (m_description.size() != other_description_length) return false;
  if (!(m_id == other_id)) return false;
  if (m_keys.size() != other_keys.size()) return false;
  for (const auto& key : m_keys) {
    boost::shared_ptr<CKey> match;
    // Each key is matched with the first key of the other set that has its type; when there is no
    // such key, match stays empty and Equals returns false.
    for (const auto& candidate : other_keys) {
      if (candidate->GetType() == key->GetType()) {
        match = candidate;
        break;
      }
    }
    if (!key->Equals(match)) return false;
  }
  return true;
}

boost::shared_ptr<CKeySet> CKeySet::Clone() const {
  lock_t lock(m_lock);
  // The new set shares this set's identifier, key and record objects.
  return boost::make_shared<CKeySet>(m_id, m_algorithm, m_description, m_role, m_keys, m_repairRecords,
                                     m_timestamp);
}

boost::shared_ptr<CKeySet> CKeySet::CloneWithoutSensitiveKeys() const {
  lock_t lock(m_lock);
  std::vector<boost::shared_ptr<CKey>> keys;
  for (const auto& key : m_keys) {
    // IsSensitive is true for every key, so the copy ends up with no keys.
    if (!key->IsSensitive()) keys.push_back(key->Clone());
  }
  return boost::make_shared<CKeySet>(m_id, m_algorithm, m_description, m_role, keys, m_repairRecords,
                                     m_timestamp);
}

boost::shared_ptr<CKeySet> CKeySet::DeepClone() const {
  lock_t lock(m_lock);
  std::vector<boost::shared_ptr<CKey>> keys;
  keys.reserve(m_keys.size());
  for (const auto& key : m_keys) keys.push_back(key->Clone());
  // Keys are new objects but the identifier is shared, and the copy has no repair records.
  return boost::make_shared<CKeySet>(m_id, m_algorithm, m_description, m_role, keys,
                                     std::vector<boost::shared_ptr<CRestoreKeyRepairRec>>(), m_timestamp);
}

boost::shared_ptr<CKeySet> CKeySet::DeepCloneWithRepairRecords(
    const std::vector<boost::shared_ptr<CRestoreKeyRepairRec>>& extra) const {
  lock_t lock(m_lock);
  const boost::shared_ptr<CKeySet> copy = DeepClone();
  std::vector<boost::shared_ptr<CRestoreKeyRepairRec>> records = m_repairRecords;
  // KeySetIdLess decides which master ids count as the same. Example: own masters {A} and extra
  // records with masters A, B, B add only the first B record.
  std::set<boost::shared_ptr<CKeySetId>, KeySetIdLess> masters;
  for (const auto& record : records) masters.insert(record->GetMasterKeyId());
  for (const auto& record : extra) {
    if (masters.insert(record->GetMasterKeyId()).second) records.push_back(record);
  }
  // SetRepairRecords takes the copy's own lock, not this one.
  copy->SetRepairRecords(records);
  return copy;
}

void CKeySet::Serialize(io::binary_stream_tt& stream) const {
  lock_t lock(m_lock);
  // The field order here must match Deserialize exactly: version, algorithm, description, role,
  // the two counts, timestamp, keys, records, identifier.
  write_value(stream, kKeySetVersion);
  write_value(stream, static_cast<int32_t>(m_algorithm));
  // The description is written as UTF-8 with a 32-bit byte length, not as wide characters.
  const std::string description = util::unicode_to_utf8(m_description);
  const uint32_t length = util::checked_cast<uint32_t>(description.size());
  write_value(stream, length);
  if (length != 0) stream.write_exact(description.data(), length);
  write_value(stream, static_cast<int32_t>(m_role));
  write_value(stream, util::checked_cast<uint32_t>(m_keys.size()));
  write_value(stream, util::checked_cast<uint32_t>(m_repairRecords.size()));
  write_value(stream, m_timestamp.dwLowDateTime);
  write_value(stream, m_timestamp.dwHighDateTime);
  for (const auto& key : m_keys) key->Serialize(stream);
  for (const auto& record : m_repairRecords) record->Serialize(stream);
  CKeySetId::Serialize(stream, *m_id);
}

boost::shared_ptr<CKeySet> CKeySet::Deserialize(io::binary_stream_tt& stream) {
  const uint32_t version = read_value<uint32_t>(stream);
  // Only version 1 is read; the error carries the value found.
  if (version != kKeySetVersion) throw exc::runtime_exc_t("Unknown keyset version: '%1'.", version);
  const int32_t algorithm = read_value<int32_t>(stream);
  const std::wstring description = read_description(stream);
  const int32_t role = read_value<int32_t>(stream);
  const uint32_t key_count = read_value<uint32_t>(stream);
  const uint32_t record_count = read_value<uint32_t>(stream);
  util::filetime_t timestamp;
  timestamp.dwLowDateTime = read_value<uint32_t>(stream);
  timestamp.dwHighDateTime = read_value<uint32_t>(stream);

  // Grown one at a time: the counts come from outside and a forged one must not reserve memory.
  std::vector<boost::shared_ptr<CKey>> keys;
  for (uint32_t i = 0; i < key_count; ++i) keys.push_back(CKey::Deserialize(stream));
  std::vector<boost::shared_ptr<CRestoreKeyRepairRec>> records;
  for (uint32_t i = 0; i < record_count; ++i) records.push_back(CRestoreKeyRepairRec::Deserialize(stream));
  // The identifier comes last, after every key and record, so it is read only once all of them
  // have parsed.
  const boost::shared_ptr<CKeySetId> id = CKeySetId::Deserialize(stream);
  return boost::make_shared<CKeySet>(id, algorithm, description, role, keys, records, timestamp);
}

std::string AlgorithmToString(int algorithm) {
  switch (algorithm) {
    case enAes256Cbc:
      return "AES256CBC";
    case enRsa:
      return "RSA";
    default:
      return "Unknown Algorithm";
  }
}

std::string RoleToString(int role) {
  switch (role) {
    case enSession:
      return "session";
    case enStorage:
      return "storage";
    case enMeta:
      return "meta";
    case enEnterprise:
      return "enterprise";
    case enUser:
      return "user";
    case enArchive:
      return "archive";
    case enPolicy:
      return "policy";
    case enAgent:
      return "agent";
    case enNasSession:
      return "nas session";
    case enNasBackup:
      return "nas backup";
    case enKmsMaster:
      return "kms master";
    default:
      // Example: role 42 gives "unknown ('42')".
      return util::format_text("unknown ('%1')", util::to_string(role));
  }
}

bool IsAesAlgorithm(int algorithm) { return algorithm == enAes256Cbc; }

// Maps the one-byte subtype of an RSA repair record to a key type: 0 is a public key, 1 an AES/IV
// key, and any other value throws with the subtype in decimal.
int RsaRepairSubtypeToKeyType(uint8_t subtype) {
  switch (subtype) {
    case 0:
      return CKey::enPublicKey;
    case 1:
      return CKey::enAESIVKey;
    default:
      throw exc::runtime_exc_t("Unsupported RSA repair record key subtype: %1",
                               static_cast<unsigned int>(subtype));
  }
}

}  // namespace crypto
