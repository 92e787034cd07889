/*
 * Checks CKeySetCollection: lookups by identifier, role and algorithm, the clones those lookups
 * hand out, key-presence checks, insertion order, order-blind equality, the binary form, and
 * GetPath, which follows repair-record master identifiers from a source key set to a destination.
 * Key sets come from the crypto_test helpers, and firsts reduces a collection to the first
 * identifier byte of each member so a whole result compares as a short list.
 */
#include "crypto/key_set_collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/key_material.h"
#include "support/log_lines.h"

namespace {

using crypto::CKey;
using crypto::CKeySet;
using crypto::CKeySetCollection;
using namespace crypto_test;

// Warning text GetPath logs on a cycle; the cycle test looks for it as a substring of the captured
// lines.
const char* const kCircle = "There is a circle in path from source key to destination";

boost::shared_ptr<CKeySet> with_key(unsigned char first, int role) {
  key_set_spec_t spec;
  spec.id = first;
  spec.role = role;
  // The single key byte equals the identifier's first byte, so two such key sets differ in keys as
  // well as identifier.
  spec.keys = {key(CKey::enAESIVKey, std::string(1, static_cast<char>(first)))};
  return key_set(spec);
}

// The first identifier byte of each key set, in order: enough to name the key sets of a test.
std::vector<int> firsts(const CKeySetCollection& collection) {
  std::vector<int> out;
  for (const auto& keySet : collection) out.push_back(keySet->GetId()->GetRaw().bytes[0]);
  return out;
}

TEST(KeySetCollection, FindsByIdRoleAndAlgorithm) {
  const auto a = with_key(0x10, crypto::enStorage);
  const auto b = with_key(0x20, crypto::enMeta);
  CKeySetCollection collection({a, b});

  // FindById gives null for an absent identifier, while GetById throws with the identifier's
  // 32-digit hex text.
  EXPECT_EQ(b, collection.FindById(crypto::CKeySetId(raw_id(0x20))));
  EXPECT_FALSE(collection.FindById(crypto::CKeySetId(raw_id(0x30))));
  EXPECT_EQ(a, collection.GetById(crypto::CKeySetId(raw_id(0x10))));
  EXPECT_EQ("Keyset '303132333435363738393a3b3c3d3e3f' not found.",
            what_of([&] { collection.GetById(crypto::CKeySetId(raw_id(0x30))); }));

  EXPECT_TRUE(collection.HasRole(crypto::enMeta));
  EXPECT_FALSE(collection.HasRole(crypto::enUser));
  EXPECT_FALSE(collection.FindByRole(crypto::enUser));
  // Role and algorithm lookups return new collections; no match gives an empty collection, not
  // null, since IsEmpty is called on the result.
  EXPECT_EQ(std::vector<int>{0x20}, firsts(*collection.GetByRole(crypto::enMeta)));
  EXPECT_EQ((std::vector<int>{0x10, 0x20}), firsts(*collection.GetByAlgorithm(crypto::enAes256Cbc)));
  EXPECT_TRUE(collection.GetByAlgorithm(crypto::enRsa)->IsEmpty());

  // The two-argument GetByRole appends to the list it is given: a stays at index 0 and the storage
  // match lands at index 1 as a clone, not a itself.
  CKeySetCollection::list_t appended = {a};
  collection.GetByRole(crypto::enStorage, appended);
  ASSERT_EQ(2u, appended.size());
  EXPECT_NE(a, appended[1]);  // a clone
}

TEST(KeySetCollection, FindByRoleAndGetFirstHandOutClonesSharingKeys) {
  const auto stored = with_key(0x10, crypto::enStorage);
  CKeySetCollection collection({stored});

  const auto found = collection.FindByRole(crypto::enStorage);
  ASSERT_TRUE(found);
  // FindByRole hands out a clone whose role is its own, but whose keys are shared, so wiping them
  // clears the stored key set's key too.
  found->SetRole(crypto::enUser);
  EXPECT_EQ(crypto::enStorage, stored->GetRole());
  found->WipeKeys();
  EXPECT_EQ(CKey::enUnknownKey, stored->GetKeys()[0]->GetType());

  EXPECT_NE(stored, collection.GetFirst());
  EXPECT_FALSE(CKeySetCollection().GetFirst());
}

TEST(KeySetCollection, KeyPresenceOfEmptyAndKeylessCollections) {
  EXPECT_TRUE(CKeySetCollection().HasNoKeys());
  // For an empty collection both HasNoKeys and AllHaveKeys hold, since no member contradicts
  // either.
  EXPECT_TRUE(CKeySetCollection().AllHaveKeys());
  CKeySetCollection keyless({key_set_with_masters(0x10, {})});
  EXPECT_TRUE(keyless.HasNoKeys());
  EXPECT_FALSE(keyless.AllHaveKeys());
  CKeySetCollection mixed({key_set_with_masters(0x10, {}), with_key(0x20, crypto::enStorage)});
  EXPECT_FALSE(mixed.HasNoKeys());
  EXPECT_FALSE(mixed.AllHaveKeys());
}

TEST(KeySetCollection, OrderAndInsertion) {
  CKeySetCollection collection;
  collection.Add(with_key(0x20, 1));
  // AddFirst puts the key set at the front; AddRange appends in the order given.
  collection.AddFirst(with_key(0x10, 1));
  collection.AddRange({with_key(0x30, 1), with_key(0x40, 1)});
  EXPECT_EQ((std::vector<int>{0x10, 0x20, 0x30, 0x40}), firsts(collection));
  EXPECT_EQ(4u, collection.GetSize());
  const auto clone = collection.Clone();
  EXPECT_EQ(firsts(collection), firsts(*clone));
  // Clone copies the key set objects, not only the pointers.
  EXPECT_NE(collection.GetKeySets()[0], clone->GetKeySets()[0]);
}

TEST(KeySetCollection, EqualityIgnoresOrderButNotSize) {
  const auto a = with_key(0x10, 1);
  const auto b = with_key(0x20, 1);
  const auto c = with_key(0x30, 1);
  const CKeySetCollection abc({a, b, c});
  struct Case {
    std::string name;
    CKeySetCollection::list_t other;
    bool equal;
  };
  // Members compare by value, so clones match; only a different size or a different member breaks
  // equality.
  const Case cases[] = {
      {"same order", {a, b, c}, true},
      {"other order", {c, a, b}, true},
      {"equal clones", {c->DeepClone(), b->Clone(), a->DeepClone()}, true},
      {"one fewer", {a, b}, false},
      {"one more", {a, b, c, with_key(0x40, 1)}, false},
      {"other key set", {a, b, with_key(0x40, 1)}, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.equal, abc.Equals(boost::make_shared<CKeySetCollection>(k.other))) << k.name;
  }
  EXPECT_TRUE(CKeySetCollection().Equals(boost::make_shared<CKeySetCollection>()));
  // Comparing with a null collection gives false.
  EXPECT_FALSE(abc.Equals(boost::shared_ptr<CKeySetCollection>()));
}

TEST(KeySetCollectionBinary, IsACountAndTheKeySets) {
  byte_stream_t empty_out;
  CKeySetCollection().Serialize(empty_out);
  // The empty form is a uint32 count of zero and nothing else.
  EXPECT_EQ("00 00 00 00", hex(written(empty_out)));
  auto empty_in = reading(written(empty_out));
  EXPECT_TRUE(CKeySetCollection::Deserialize(empty_in)->IsEmpty());

  const CKeySetCollection two({with_key(0x10, 1), key_set_with_masters(0x20, {0x10})});
  auto device = boost::make_shared<io::mem_dev_tt<cnt::array_t<char>>>();
  // This overload writes to a device pointer; writing leaves the position at the end, hence
  // seek(0) before reading back.
  two.Serialize(device);
  const std::string data = as_string(*device->get_buffer());
  EXPECT_EQ(host_uint32(2), data.substr(0, 4));
  device->seek(0);
  const auto read = CKeySetCollection::Deserialize(device);
  EXPECT_TRUE(read->Equals(boost::make_shared<CKeySetCollection>(two)));
  // Repair records are checked separately because key set equality does not compare them.
  EXPECT_EQ(1u, read->GetKeySets()[1]->GetRepairRecords().size());
}

TEST(KeySetCollectionBinary, CutCountsAndKeySetsFail) {
  auto cut_count = reading(bytes("01 00"));
  EXPECT_EQ("Failed to retrieve value from the binary stream: received less bytes (2) than expected (4).",
            what_of([&] { CKeySetCollection::Deserialize(cut_count); }));

  // A count far beyond the data reserves nothing and fails at the first short read.
  auto forged = reading(host_uint32(0xFFFFFFFF));
  // No bytes follow the count, so the first key set read finds 0 of 4.
  EXPECT_EQ("Failed to retrieve value from the binary stream: received less bytes (0) than expected (4).",
            what_of([&] { CKeySetCollection::Deserialize(forged); }));
}

TEST(KeySetPath, EmptyEnds) {
  const auto source = with_key(0x10, 1);
  const CKeySetCollection collection({source});
  // With no destination the path is just a clone of the source; with neither end it is empty; with
  // a destination but no source there is no path.
  const auto only_source = collection.GetPath(source, nullptr);
  ASSERT_TRUE(only_source);
  EXPECT_EQ(std::vector<int>{0x10}, firsts(*only_source));
  EXPECT_NE(source, only_source->GetKeySets()[0]);
  const auto none = collection.GetPath(nullptr, nullptr);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->IsEmpty());
  EXPECT_FALSE(collection.GetPath(nullptr, source));
}

TEST(KeySetPath, TheShorterPathWinsAndStartsWithTheCollectionsOwnKeySet) {
  const auto a = key_set_with_masters(0xa0, {});
  const auto b = key_set_with_masters(0xb0, {0xa0});
  const auto c = key_set_with_masters(0xc0, {0xa0, 0xb0});
  const CKeySetCollection collection({a, b, c});

  // C names A directly, so the one-step path {A, C} wins over A→B→C.
  const auto path = collection.GetPath(a, c);
  ASSERT_TRUE(path);
  EXPECT_EQ((std::vector<int>{0xa0, 0xc0}), firsts(*path));
  EXPECT_EQ(a, path->GetKeySets()[0]);

  // Through B when C does not name A itself.
  const auto c_via_b = key_set_with_masters(0xc0, {0xb0});
  const auto via_b = CKeySetCollection({a, b, c_via_b}).GetPath(a, c_via_b);
  ASSERT_TRUE(via_b);
  EXPECT_EQ((std::vector<int>{0xa0, 0xb0, 0xc0}), firsts(*via_b));

  // Source and destination with one identifier: the destination alone, the object passed in.
  const auto alone = collection.GetPath(c->Clone(), c);
  ASSERT_TRUE(alone);
  ASSERT_EQ(1u, alone->GetSize());
  // The result holds the destination object itself, not the clone passed as source.
  EXPECT_EQ(c, alone->GetKeySets()[0]);
}

TEST(KeySetPath, ACycleIsLoggedAndAnUnreachableSourceGivesNothing) {
  const auto a = key_set_with_masters(0xa0, {});
  const auto b = key_set_with_masters(0xb0, {0xc0});
  const auto c = key_set_with_masters(0xc0, {0xb0, 0xd0});  // 0xd0 is not in the collection
  // B and C name each other and neither names A, so the search runs between them, logs one warning
  // and finds no path.
  const CKeySetCollection collection({b, c});

  log_lines_t log;
  EXPECT_FALSE(collection.GetPath(a, c));
  const auto lines = log.With(kCircle);
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("WARN|"));
}

}  // namespace
