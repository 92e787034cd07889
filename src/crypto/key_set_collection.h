#pragma once

#include <boost/shared_ptr.hpp>

#include <vector>

#include "crypto/key_set.h"
#include "crypto/key_set_id.h"
#include "io/binary_stream.h"
#include "io/io_dev.h"

namespace crypto {

// An ordered list of shared key sets. The collection takes no lock of its own: each key set is read
// through its own locked operations, and whoever shares a collection between threads guards it.
//
// Binary form, host byte order: uint32 count C, then C key sets in the key set form, in list order.
class CKeySetCollection {
 public:
  using list_t = std::vector<boost::shared_ptr<CKeySet>>;

  CKeySetCollection();
  // Copies the pointers.
  explicit CKeySetCollection(const list_t& keySets);

  list_t& GetKeySets();
  const list_t& GetKeySets() const;
  list_t::iterator begin();
  list_t::iterator end();
  list_t::const_iterator begin() const;
  list_t::const_iterator end() const;
  bool IsEmpty() const;
  size_t GetSize() const;

  void Add(const boost::shared_ptr<CKeySet>& keySet);
  void AddFirst(const boost::shared_ptr<CKeySet>& keySet);
  void AddRange(const list_t& keySets);

  // The collection's own key set with those 16 identifier bytes, or an empty pointer.
  boost::shared_ptr<CKeySet> FindById(const CKeySetId& id) const;
  // The same; a missing one throws "Keyset '<hex>' not found.".
  boost::shared_ptr<CKeySet> GetById(const CKeySetId& id) const;
  // A clone of the first key set with that role, or an empty pointer.
  boost::shared_ptr<CKeySet> FindByRole(int role) const;
  // A clone of the first key set, or an empty pointer.
  boost::shared_ptr<CKeySet> GetFirst() const;
  bool HasRole(int role) const;
  // Both true for an empty collection.
  bool HasNoKeys() const;
  bool AllHaveKeys() const;

  // Clones of the matching key sets, in order; the list forms append to `keySets`.
  boost::shared_ptr<CKeySetCollection> GetByAlgorithm(int algorithm) const;
  void GetByAlgorithm(int algorithm, list_t& keySets) const;
  boost::shared_ptr<CKeySetCollection> GetByRole(int role) const;
  void GetByRole(int role, list_t& keySets) const;
  // Clones of every key set, in order.
  boost::shared_ptr<CKeySetCollection> Clone() const;

  // Same size and, in identifier order, pairwise CKeySet::Equals: the order of the lists does not
  // matter. An empty pointer is not equal.
  bool Equals(const boost::shared_ptr<CKeySetCollection>& other) const;

  void Serialize(io::binary_stream_tt& stream) const;
  void Serialize(const boost::shared_ptr<io::io_dev_t>& device) const;
  // The count reserves nothing: a count beyond the data fails at the first short read. Failures of
  // the key set reader pass unchanged.
  static boost::shared_ptr<CKeySetCollection> Deserialize(io::binary_stream_tt& stream);
  static boost::shared_ptr<CKeySetCollection> Deserialize(const boost::shared_ptr<io::io_dev_t>& device);

  // The shortest chain of key sets from `source` to `destination` in which every key set after the
  // first has a repair record naming the one before it as master: the source-side key set (this
  // collection's own object) first, clones after it, the destination last. Searched breadth first
  // from the destination over whole paths, refusing a key set only when it repeats within one path
  // (logged as "There is a circle in path from source key to destination"); among paths of equal
  // length the first found wins. No path gives an empty pointer.
  // An empty destination gives a collection with a clone of the source (none when the source is
  // empty too); an empty source alone gives an empty pointer. Failures carry the trace entry "Failed
  // to check whether there is path between encryption keys".
  boost::shared_ptr<CKeySetCollection> GetPath(const boost::shared_ptr<CKeySet>& source,
                                               const boost::shared_ptr<CKeySet>& destination) const;

 private:
  list_t m_keySets;
};

}  // namespace crypto
