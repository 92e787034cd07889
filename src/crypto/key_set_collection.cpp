/*
 * Keeps an ordered vector of shared key sets and answers lookups over it. Lookups by identifier
 * hand back the collection's own objects, while role, algorithm, first-element and
 * whole-collection queries hand back CKeySet clones. Equality works on sorted copies of the
 * pointer vectors, so neither collection is reordered. The binary form is a count followed by each
 * key set's own form. GetPath walks repair records back from a destination key set to a source,
 * using FindById both to spot repeats within one chain and to fetch master key sets from this
 * collection.
 */
#include "crypto/key_set_collection.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdint>
#include <deque>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "text/checked_cast.h"

namespace crypto {

namespace {

using list_t = CKeySetCollection::list_t;

// Orders by KeySetIdLess, so key sets whose identifier pointer is empty come first, and two lists
// holding the same identifiers line up position by position.
void sort_by_id(list_t& keySets) {
  std::sort(keySets.begin(), keySets.end(),
            [](const boost::shared_ptr<CKeySet>& left, const boost::shared_ptr<CKeySet>& right) {
              return KeySetIdLess()(left->GetId(), right->GetId());
            });
}

}  // namespace

CKeySetCollection::CKeySetCollection() = default;

CKeySetCollection::CKeySetCollection(const list_t& keySets) : m_keySets(keySets) {}

list_t& CKeySetCollection::GetKeySets() { return m_keySets; }

const list_t& CKeySetCollection::GetKeySets() const { return m_keySets; }

list_t::iterator CKeySetCollection::begin() { return m_keySets.begin(); }

list_t::iterator CKeySetCollection::end() { return m_keySets.end(); }

list_t::const_iterator CKeySetCollection::begin() const { return m_keySets.begin(); }

list_t::const_iterator CKeySetCollection::end() const { return m_keySets.end(); }

bool CKeySetCollection::IsEmpty() const { return m_keySets.empty(); }

size_t CKeySetCollection::GetSize() const { return m_keySets.size(); }

void CKeySetCollection::Add(const boost::shared_ptr<CKeySet>& keySet) { m_keySets.push_back(keySet); }

void CKeySetCollection::AddFirst(const boost::shared_ptr<CKeySet>& keySet) {
  // Inserting at the front shifts every element; GetPath uses it to put each newly found master
  // ahead of the chain.
  m_keySets.insert(m_keySets.begin(), keySet);
}

void CKeySetCollection::AddRange(const list_t& keySets) {
  m_keySets.insert(m_keySets.end(), keySets.begin(), keySets.end());
}

// A linear scan comparing identifier values, not pointers, so a clone matches the key set it came
// from; when identifiers repeat the first match wins.
boost::shared_ptr<CKeySet> CKeySetCollection::FindById(const CKeySetId& id) const {
  for (const auto& keySet : m_keySets) {
    if (*keySet->GetId() == id) return keySet;
  }
  return boost::shared_ptr<CKeySet>();
}

boost::shared_ptr<CKeySet> CKeySetCollection::GetById(const CKeySetId& id) const {
  const boost::shared_ptr<CKeySet> keySet = FindById(id);
  if (!keySet) throw exc::runtime_exc_t("Keyset '%1' not found.", id.ToString());
  return keySet;
}

// Unlike FindById this returns a clone, which by CKeySet::Clone shares keys and repair records
// with the stored key set.
boost::shared_ptr<CKeySet> CKeySetCollection::FindByRole(int role) const {
  for (const auto& keySet : m_keySets) {
    if (keySet->GetRole() == role) return keySet->Clone();
  }
  return boost::shared_ptr<CKeySet>();
}

boost::shared_ptr<CKeySet> CKeySetCollection::GetFirst() const {
  return m_keySets.empty() ? boost::shared_ptr<CKeySet>() : m_keySets.front()->Clone();
}

bool CKeySetCollection::HasRole(int role) const {
  return std::any_of(m_keySets.begin(), m_keySets.end(),
                     [role](const boost::shared_ptr<CKeySet>& keySet) { return keySet->GetRole() == role; });
}

// With one key set holding keys and another holding none, this and AllHaveKeys are both false.
bool CKeySetCollection::HasNoKeys() const {
  return std::none_of(m_keySets.begin(), m_keySets.end(),
                      [](const boost::shared_ptr<CKeySet>& keySet) { return keySet->HasKeys(); });
}

bool CKeySetCollection::AllHaveKeys() const {
  return std::all_of(m_keySets.begin(), m_keySets.end(),
                     [](const boost::shared_ptr<CKeySet>& keySet) { return keySet->HasKeys(); });
}

boost::shared_ptr<CKeySetCollection> CKeySetCollection::GetByAlgorithm(int algorithm) const {
  auto found = boost::make_shared<CKeySetCollection>();
  GetByAlgorithm(algorithm, found->m_keySets);
  return found;
}

// Appends without clearing `keySets`, so two calls on the same list add each match twice.
void CKeySetCollection::GetByAlgorithm(int algorithm, list_t& keySets) const {
  for (const auto& keySet : m_keySets) {
    if (keySet->GetAlgorithm() == algorithm) keySets.push_back(keySet->Clone());
  }
}

boost::shared_ptr<CKeySetCollection> CKeySetCollection::GetByRole(int role) const {
  auto found = boost::make_shared<CKeySetCollection>();
  GetByRole(role, found->m_keySets);
  return found;
}

void CKeySetCollection::GetByRole(int role, list_t& keySets) const {
  for (const auto& keySet : m_keySets) {
    if (keySet->GetRole() == role) keySets.push_back(keySet->Clone());
  }
}

boost::shared_ptr<CKeySetCollection> CKeySetCollection::Clone() const {
  auto copy = boost::make_shared<CKeySetCollection>();
  // Reserving up front keeps the copy from reallocating while it grows to the same size.
  copy->m_keySets.reserve(m_keySets.size());
  for (const auto& keySet : m_keySets) copy->m_keySets.push_back(keySet->Clone());
  return copy;
}

bool CKeySetCollection::Equals(const boost::shared_ptr<CKeySetCollection>& other) const {
  if (!other) return false;
  // The size check runs first so that unequal sizes skip the copying and sorting.
  if (m_keySets.size() != other->m_keySets.size()) return false;
  // Only the pointer lists are copied; the key sets themselves are shared, and both collections
  // keep their own order.
  list_t mine = m_keySets;
  list_t theirs = other->m_keySets;
  sort_by_id(mine);
  sort_by_id(theirs);
  // After sorting, key set i here meets key set i there: lists [b, a] and [a, b] both become [a,
  // b] and compare equal.
  for (size_t i = 0; i < mine.size(); ++i) {
    if (!mine[i]->Equals(theirs[i])) return false;
  }
  return true;
}

void CKeySetCollection::Serialize(io::binary_stream_tt& stream) const {
  // The count goes first as a 32-bit value in host byte order, the shape Deserialize reads back.
  const uint32_t count = util::checked_cast<uint32_t>(m_keySets.size());
  stream.write_exact(&count, sizeof count);
  for (const auto& keySet : m_keySets) keySet->Serialize(stream);
}

void CKeySetCollection::Serialize(const boost::shared_ptr<io::io_dev_t>& device) const {
  io::binary_stream_tt stream(device);
  Serialize(stream);
}

boost::shared_ptr<CKeySetCollection> CKeySetCollection::Deserialize(io::binary_stream_tt& stream) {
  auto collection = boost::make_shared<CKeySetCollection>();
  uint32_t count = 0;
  stream.read_exact(&count, sizeof count);
  // Key sets are read one after another straight after the count; a stream that ends early throws
  // from the key set reader, and the partly filled collection is dropped.
  for (uint32_t i = 0; i < count; ++i) collection->Add(CKeySet::Deserialize(stream));
  return collection;
}

boost::shared_ptr<CKeySetCollection> CKeySetCollection::Deserialize(
    const boost::shared_ptr<io::io_dev_t>& device) {
  io::binary_stream_tt stream(device);
  return Deserialize(stream);
}

boost::shared_ptr<CKeySetCollection> CKeySetCollection::GetPath(
    const boost::shared_ptr<CKeySet>& source, const boost::shared_ptr<CKeySet>& destination) const {
  try {
    if (!destination) {
      auto path = boost::make_shared<CKeySetCollection>();
      if (source) path->Add(source->Clone());
      return path;
    }
    if (!source) return boost::shared_ptr<CKeySetCollection>();

    const boost::shared_ptr<CKeySetId> sourceId = source->GetId();
    // Each queue entry is a whole chain whose first element is the key set reached last. Starting
    // from the destination alone, every round adds one master, so chains leave the queue in order
    // of length and the first to reach the source is a shortest one.
    std::deque<boost::shared_ptr<CKeySetCollection>> paths;
    paths.push_back(boost::make_shared<CKeySetCollection>(list_t{destination}));
    while (!paths.empty()) {
      const boost::shared_ptr<CKeySetCollection> path = paths.front();
      paths.pop_front();
      // GetFirst returns a clone, but clones share the identifier object, so the identifier
      // comparison below still holds.
      const boost::shared_ptr<CKeySet> first = path->GetFirst();
      // The shared-pointer operator== compares identifier values, with an empty pointer and the
      // null identifier equal only to each other.
      if (first->GetId() == sourceId) return path;
      for (const auto& record : first->GetRepairRecords()) {
        // A record without a master id maps to the null identifier, which matches only a key set
        // here that has the null identifier.
        const CKeySetId& master = GetKeySetIdOrNull(record->GetMasterKeyId());
        if (path->FindById(master)) {
          logging::default_section().warning("There is a circle in path from source key to destination");
          continue;
        }
        // Masters this collection does not hold are dropped, so a path runs only through key sets
        // the collection knows.
        const boost::shared_ptr<CKeySet> masterKeySet = FindById(master);
        if (!masterKeySet) continue;
        // Cloning the chain keeps sibling branches from sharing one list. Every key set already in
        // it becomes a clone, so only the master just added stays this collection's object.
        const boost::shared_ptr<CKeySetCollection> longer = path->Clone();
        longer->AddFirst(masterKeySet);
        paths.push_back(longer);
      }
    }
    // The queue emptied without reaching the source: every chain ended where the masters were
    // missing here or already in that chain.
    return boost::shared_ptr<CKeySetCollection>();
  } catch (const std::exception& e) {
    // Any std::exception raised during the search, including one from a key set's operations, is
    // rethrown with this trace entry.
    exc::rethrow_with_trace("Failed to check whether there is path between encryption keys", e);
  }
}

}  // namespace crypto
