#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "crypto/key.h"
#include "crypto/key_set_id.h"
#include "crypto/restore_key_repair_rec.h"
#include "crypto/wiping_array.h"
#include "io/binary_stream.h"
#include "text/filetime.h"

namespace crypto {

enum EKeySetAlgorithm {
  enAes256Cbc = 0,
  enRsa = 1,
};

// 0 and 7 name no role.
enum EKeySetRole {
  enSession = 1,
  enStorage = 2,
  enMeta = 3,
  enEnterprise = 4,
  enUser = 5,
  enArchive = 6,
  enPolicy = 8,
  enAgent = 9,
  enNasSession = 10,
  enNasBackup = 11,
  enKmsMaster = 12,
};

class CKeySet;

// How the runtime key store keeps key sets, searched by CKeySet::FindRepairKeySet.
using key_set_map_t = std::map<SRawKeySetId, boost::shared_ptr<CKeySet>>;

// The keys of one identifier with their algorithm, role, description, time stamp and repair records.
// Shared between the runtime key store, collections and paths; every operation runs under the key
// set's own recursive lock. Identifier, algorithm, description and time stamp never change; keys and
// repair records are shared pointers, so copies of the lists share them.
//
// Binary form (version 1), host byte order, L the description's UTF-8 length:
//   uint32 1, int32 algorithm, uint32 L, L bytes, int32 role, uint32 key count N, uint32 record count M,
//   uint32 time stamp low half, uint32 high half, N keys (CKey), M records (CRestoreKeyRepairRec), the
//   20-byte identifier (CKeySetId).
// Every key's bytes are written in the clear, private keys too: the peer agent reads this form. A
// caller that stores it in a file creates the file with mode 0600.
class CKeySet {
 public:
  // An empty id throws "Key set id cannot be null": the store and collections look key sets up by
  // identifier.
  CKeySet(const boost::shared_ptr<CKeySetId>& id, int algorithm, const std::wstring& description, int role,
          const std::vector<boost::shared_ptr<CKey>>& keys,
          const std::vector<boost::shared_ptr<CRestoreKeyRepairRec>>& repairRecords,
          const util::filetime_t& timestamp);

  CKeySet(const CKeySet&) = delete;
  CKeySet& operator=(const CKeySet&) = delete;

  boost::shared_ptr<CKeySetId> GetId() const;
  int GetAlgorithm() const;
  int GetRole() const;
  void SetRole(int role);
  std::string GetAlgorithmName() const;
  std::string GetRoleName() const;
  // Never changes, so the reference stays valid while the key set lives.
  const std::wstring& GetDescription() const;
  util::filetime_t GetTimestamp() const;
  std::string GetTimestampText() const;

  std::vector<boost::shared_ptr<CKey>> GetKeys() const;
  // Replaces the contents of `keys`.
  void GetKeys(std::vector<boost::shared_ptr<CKey>>& keys) const;
  void SetKeys(const std::vector<boost::shared_ptr<CKey>>& keys);
  // No check for duplicates.
  void AddKey(const boost::shared_ptr<CKey>& key);
  // The first key of that type, or an empty pointer.
  boost::shared_ptr<CKey> FindKey(int type) const;
  bool HasKeys() const;
  // Clears every key in place (CKey::Clear); the keys stay in the list, and every holder of them sees
  // the change.
  void WipeKeys();

  bool HasRepairRecords() const;
  std::vector<boost::shared_ptr<CRestoreKeyRepairRec>> GetRepairRecords() const;
  // Replaces the contents of `records`.
  void GetRepairRecords(std::vector<boost::shared_ptr<CRestoreKeyRepairRec>>& records) const;
  void SetRepairRecords(const std::vector<boost::shared_ptr<CRestoreKeyRepairRec>>& records);
  void AddRepairRecord(const boost::shared_ptr<CKeySetId>& masterKeyId,
                       const boost::shared_ptr<wiping_array_t>& restoreBlob);
  // Appends a new record with the given one's master id and blob.
  void AddRepairRecord(const boost::shared_ptr<CRestoreKeyRepairRec>& record);

  // The map's own key set named by the first repair record whose master has `role`; ids missing from
  // the map are skipped; empty when none qualifies. The caller guards the map.
  boost::shared_ptr<CKeySet> FindRepairKeySet(int role, const key_set_map_t& keySets) const;

  // "ID: <hex> (<role>), keys: <N>, repair records: <M>", followed by " (master keys: <hex> ...)" when
  // there are records. While the process log masks sensitive values only "ID: <hex> (<role>)"; the
  // masking flag is read once per process, on the first call.
  std::string ToString() const;

  // Same algorithm, role, description length (not text), identifier and keys, each of this set's keys
  // matching the other's first key of its type. Repair records and time stamps play no part. The
  // other key set is read through its own operations before this one is locked, so two threads
  // comparing a with b and b with a cannot deadlock.
  bool Equals(const boost::shared_ptr<CKeySet>& other) const;

  // All clones share the identifier object and have a lock of their own.
  // Shares the keys and repair records.
  boost::shared_ptr<CKeySet> Clone() const;
  // Copies of the keys that are not sensitive (none are), shared repair records.
  boost::shared_ptr<CKeySet> CloneWithoutSensitiveKeys() const;
  // Copies of all keys, no repair records.
  boost::shared_ptr<CKeySet> DeepClone() const;
  // A DeepClone with this set's records followed by each record of `extra` whose master id is not yet
  // among them (the same shared record).
  boost::shared_ptr<CKeySet> DeepCloneWithRepairRecords(
      const std::vector<boost::shared_ptr<CRestoreKeyRepairRec>>& extra) const;

  void Serialize(io::binary_stream_tt& stream) const;
  // Refuses a version other than 1 ("Unknown keyset version: '<version>'.") and a description length
  // before allocating (see stream_length_check.h); counts reserve nothing. Nothing is added to the
  // failures of the parts it reads.
  static boost::shared_ptr<CKeySet> Deserialize(io::binary_stream_tt& stream);

 private:
  using lock_t = boost::lock_guard<boost::recursive_mutex>;

  mutable boost::recursive_mutex m_lock;
  const int m_algorithm;
  const boost::shared_ptr<CKeySetId> m_id;
  const std::wstring m_description;
  std::vector<boost::shared_ptr<CKey>> m_keys;
  std::vector<boost::shared_ptr<CRestoreKeyRepairRec>> m_repairRecords;
  int m_role;
  const util::filetime_t m_timestamp;
};

// "AES256CBC", "RSA", otherwise "Unknown Algorithm".
std::string AlgorithmToString(int algorithm);
// "session", "storage", ..., "kms master", otherwise "unknown ('<value>')".
std::string RoleToString(int role);
bool IsAesAlgorithm(int algorithm);
// 0 gives enPublicKey, 1 enAESIVKey; anything else throws "Unsupported RSA repair record key subtype:
// <value>".
int RsaRepairSubtypeToKeyType(uint8_t subtype);

}  // namespace crypto
