/*
 * Keeps key sets in one map keyed by raw identifier, plus three policy copies, all guarded by one
 * recursive mutex. Overloads that take a shared identifier pointer lock, check it through
 * required_id and then call the raw overload, which locks the same mutex again; a plain mutex
 * would deadlock there. Key sets enter only as clones, and Clone builds a separate store the same
 * way.
 */
#include "crypto/runtime_key_store.h"

#include <boost/make_shared.hpp>

#include <cstring>

#include "exc/runtime_exc.h"
#include "text/base64.h"

namespace crypto {

namespace {

// The returned reference points into the caller's CKeySetId, so it stays valid only while that
// pointer is held, as it is for the whole of each calling method.
const SRawKeySetId& required_id(const boost::shared_ptr<CKeySetId>& id) {
  if (!id) throw exc::runtime_exc_t("Key set ID is not specified.");
  return id->GetRaw();
}

}  // namespace

CRuntimeKeyStore::CRuntimeKeyStore() = default;

boost::shared_ptr<CKeySet> CRuntimeKeyStore::Find(const SRawKeySetId& id) const {
  lock_t lock(m_lock);
  const auto found = m_keySets.find(id);
  return found == m_keySets.end() ? boost::shared_ptr<CKeySet>() : found->second;
}

boost::shared_ptr<CKeySet> CRuntimeKeyStore::Find(const boost::shared_ptr<CKeySetId>& id) const {
  lock_t lock(m_lock);
  return Find(required_id(id));
}

boost::shared_ptr<CKeySet> CRuntimeKeyStore::FindByBase64(const std::string& text) const {
  lock_t lock(m_lock);
  const std::vector<unsigned char> bytes = util::base64_decode(text);
  // This size check guards the memcpy below, which copies exactly kSize bytes out of the decoded
  // vector.
  if (bytes.size() != SRawKeySetId::kSize) return boost::shared_ptr<CKeySet>();
  SRawKeySetId id;
  std::memcpy(id.bytes, bytes.data(), SRawKeySetId::kSize);
  return Find(id);
}

boost::shared_ptr<CKeySet> CRuntimeKeyStore::Get(const SRawKeySetId& id) const {
  lock_t lock(m_lock);
  const boost::shared_ptr<CKeySet> keySet = Find(id);
  if (!keySet) {
    throw exc::runtime_exc_t("Key set (id: '%1') doesn't exist in runtime store.", CKeySetId(id).ToString());
  }
  return keySet;
}

boost::shared_ptr<CKeySet> CRuntimeKeyStore::Get(const boost::shared_ptr<CKeySetId>& id) const {
  lock_t lock(m_lock);
  return Get(required_id(id));
}

void CRuntimeKeyStore::Add(const CKeySet& keySet) {
  lock_t lock(m_lock);
  // operator[] overwrites a key set already stored under the same identifier, and the clone keeps
  // later changes to the caller's object out of the store.
  m_keySets[keySet.GetId()->GetRaw()] = keySet.Clone();
}

// Takes no lock itself; the reference overload it calls does.
void CRuntimeKeyStore::Add(const boost::shared_ptr<CKeySet>& keySet) {
  if (!keySet) throw exc::runtime_exc_t("Key set is not specified.");
  Add(*keySet);
}

void CRuntimeKeyStore::AddKeySets(const CKeySetCollection& keySets) {
  // The lock is held across the whole loop, so other threads see either none of the collection
  // added or all of it.
  lock_t lock(m_lock);
  for (const auto& keySet : keySets) Add(*keySet);
}

void CRuntimeKeyStore::Remove(const std::vector<boost::shared_ptr<CKeySetId>>& ids) {
  lock_t lock(m_lock);
  for (const auto& id : ids) {
    if (id) m_keySets.erase(id->GetRaw());
  }
}

void CRuntimeKeyStore::Clear() {
  lock_t lock(m_lock);
  m_keySets.clear();
}

void CRuntimeKeyStore::GetAll(std::vector<boost::shared_ptr<CKeySet>>& keySets) const {
  lock_t lock(m_lock);
  for (const auto& entry : m_keySets) keySets.push_back(entry.second->Clone());
}

void CRuntimeKeyStore::GetByRole(int role, std::vector<boost::shared_ptr<CKeySet>>& keySets) const {
  lock_t lock(m_lock);
  for (const auto& entry : m_keySets) {
    if (entry.second->GetRole() == role) keySets.push_back(entry.second);
  }
}

void CRuntimeKeyStore::GetIds(std::vector<std::string>& ids) const {
  lock_t lock(m_lock);
  // Each raw key is wrapped in a temporary CKeySetId only to format it.
  for (const auto& entry : m_keySets) ids.push_back(CKeySetId(entry.first).ToString());
}

// Policies are assigned and returned by value under the lock, so a reader never sees a policy that
// is half replaced.
void CRuntimeKeyStore::SetPolicy1(const CCryptoProcessingPolicy& policy) {
  lock_t lock(m_lock);
  m_policy1 = policy;
}

void CRuntimeKeyStore::SetPolicy2(const CCryptoProcessingPolicy& policy) {
  lock_t lock(m_lock);
  m_policy2 = policy;
}

void CRuntimeKeyStore::SetPolicy3(const CCryptoProcessingPolicy& policy) {
  lock_t lock(m_lock);
  m_policy3 = policy;
}

CCryptoProcessingPolicy CRuntimeKeyStore::GetPolicy1() const {
  lock_t lock(m_lock);
  return m_policy1;
}

CCryptoProcessingPolicy CRuntimeKeyStore::GetPolicy2() const {
  lock_t lock(m_lock);
  return m_policy2;
}

CCryptoProcessingPolicy CRuntimeKeyStore::GetPolicy3() const {
  lock_t lock(m_lock);
  return m_policy3;
}

boost::shared_ptr<CRuntimeKeyStore> CRuntimeKeyStore::Clone() const {
  lock_t lock(m_lock);
  // The new store is not yet reachable by any other thread, so its map and policies are written
  // without taking its own lock; only this store's lock is held.
  auto copy = boost::make_shared<CRuntimeKeyStore>();
  for (const auto& entry : m_keySets) copy->m_keySets[entry.first] = entry.second->Clone();
  copy->m_policy1 = m_policy1;
  copy->m_policy2 = m_policy2;
  copy->m_policy3 = m_policy3;
  return copy;
}

}  // namespace crypto
