#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <string>
#include <vector>

#include "crypto/crypto_processing_policy.h"
#include "crypto/key_set.h"
#include "crypto/key_set_collection.h"
#include "crypto/key_set_id.h"

namespace crypto {

// The key sets a process knows, by identifier (memcmp order), with three crypto processing
// policies. The process context owns one for the life of the process. Every operation holds the
// store's recursive lock from start to end; the store's lock is always taken before a key set's.
//
// The store keeps clones of the key sets it is given. Find, Get and GetByRole hand out the stored
// key sets themselves (changes through them are seen by every holder); GetAll and Clone hand out
// clones.
class CRuntimeKeyStore {
 public:
  CRuntimeKeyStore();

  CRuntimeKeyStore(const CRuntimeKeyStore&) = delete;
  CRuntimeKeyStore& operator=(const CRuntimeKeyStore&) = delete;

  // Empty when not stored.
  boost::shared_ptr<CKeySet> Find(const SRawKeySetId& id) const;
  // An empty pointer throws "Key set ID is not specified.".
  boost::shared_ptr<CKeySet> Find(const boost::shared_ptr<CKeySetId>& id) const;
  // Base64 text of exactly 16 bytes is looked up; any other length, the empty text too, finds nothing.
  boost::shared_ptr<CKeySet> FindByBase64(const std::string& text) const;
  // As Find; a missing key set throws "Key set (id: '<hex>') doesn't exist in runtime store.".
  boost::shared_ptr<CKeySet> Get(const SRawKeySetId& id) const;
  boost::shared_ptr<CKeySet> Get(const boost::shared_ptr<CKeySetId>& id) const;

  // Stores a clone under the key set's identifier, replacing one stored there before.
  void Add(const CKeySet& keySet);
  // An empty pointer throws "Key set is not specified.".
  void Add(const boost::shared_ptr<CKeySet>& keySet);
  void AddKeySets(const CKeySetCollection& keySets);
  // Identifiers that are not stored, and empty pointers, are skipped.
  void Remove(const std::vector<boost::shared_ptr<CKeySetId>>& ids);
  // Removes every key set; the policies stay.
  void Clear();

  // These append to the caller's list, in identifier order.
  void GetAll(std::vector<boost::shared_ptr<CKeySet>>& keySets) const;
  void GetByRole(int role, std::vector<boost::shared_ptr<CKeySet>>& keySets) const;
  // 32 lower-case hexadecimal digits each.
  void GetIds(std::vector<std::string>& ids) const;

  // Copies; a policy's target identifier is shared, not cloned.
  void SetPolicy1(const CCryptoProcessingPolicy& policy);
  void SetPolicy2(const CCryptoProcessingPolicy& policy);
  void SetPolicy3(const CCryptoProcessingPolicy& policy);
  CCryptoProcessingPolicy GetPolicy1() const;
  CCryptoProcessingPolicy GetPolicy2() const;
  CCryptoProcessingPolicy GetPolicy3() const;

  // A new store with clones of every key set and copies of the three policies.
  boost::shared_ptr<CRuntimeKeyStore> Clone() const;

 private:
  using lock_t = boost::lock_guard<boost::recursive_mutex>;

  mutable boost::recursive_mutex m_lock;
  key_set_map_t m_keySets;
  CCryptoProcessingPolicy m_policy1;
  CCryptoProcessingPolicy m_policy2;
  CCryptoProcessingPolicy m_policy3;
};

}  // namespace crypto
