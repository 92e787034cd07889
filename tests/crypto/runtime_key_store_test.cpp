/*
 * Checks the in-memory key set store. Add keeps a private clone of each key set, and a later set
 * with the same identifier replaces the earlier one. Lookups by raw id, id object and base64 text
 * either succeed or refuse with fixed messages, and listings come out in identifier order. Clear
 * empties only the key sets and keeps the processing policies, while Clone copies the sets but
 * shares the policy targets. Each test builds one-key sets that differ only in their first id byte
 * and role, so entries can be told apart by those two values.
 */
#include "crypto/runtime_key_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/key_material.h"
#include "text/base64.h"

namespace {

using crypto::CKey;
using crypto::CKeySet;
using crypto::CRuntimeKeyStore;
using namespace crypto_test;

// Builds a key set holding one AES IV key. The key bytes default to "k", and callers vary only the
// first id byte and the role.
boost::shared_ptr<CKeySet> with_role(unsigned char first, int role, const std::string& key_bytes = "k") {
  key_set_spec_t spec;
  spec.id = first;
  spec.role = role;
  spec.keys = {key(CKey::enAESIVKey, key_bytes)};
  return key_set(spec);
}

// Takes the 16 raw id bytes, truncates or pads them to `length` with 0x7f, then base64-encodes
// them. Length 17, for example, appends one 0x7f byte, so the text decodes to the wrong size on
// purpose.
std::string base64_of_id(unsigned char first, size_t length) {
  const crypto::SRawKeySetId raw = raw_id(first);
  std::string data(reinterpret_cast<const char*>(raw.bytes), 16);
  data.resize(length, '\x7f');
  return util::base64_encode_string(data);
}

TEST(RuntimeKeyStore, KeepsClonesAndTheLastKeySetOfAnIdentifier) {
  CRuntimeKeyStore store;
  const auto first = with_role(0x10, crypto::enStorage, "first");
  store.Add(first);
  const auto stored = store.Find(raw_id(0x10));
  ASSERT_TRUE(stored);
  // The returned pointer differs from the one added, and changing the caller's role afterwards
  // leaves the stored role at enStorage, so Add stored a copy.
  EXPECT_NE(first, stored);
  first->SetRole(crypto::enMeta);
  EXPECT_EQ(crypto::enStorage, store.Find(raw_id(0x10))->GetRole());

  // A second set under id 0x10, passed by reference this time, replaces the first set instead of
  // adding an entry, as the single listed id shows.
  store.Add(*with_role(0x10, crypto::enUser, "second"));
  std::vector<std::string> ids = {"kept"};
  // GetIds appends to the vector rather than clearing it, so "kept" stays in front.
  store.GetIds(ids);
  EXPECT_EQ((std::vector<std::string>{"kept", "101112131415161718191a1b1c1d1e1f"}), ids);
  EXPECT_EQ(crypto::enUser, store.Get(raw_id(0x10))->GetRole());

  // Find and Get hand out the stored object itself.
  EXPECT_EQ(store.Find(id(0x10)), store.Get(id(0x10)));
}

TEST(RuntimeKeyStore, LookUpsAndTheirRefusals) {
  CRuntimeKeyStore store;
  store.Add(with_role(0x10, crypto::enStorage));

  EXPECT_FALSE(store.Find(raw_id(0x20)));
  EXPECT_EQ("Key set (id: '202122232425262728292a2b2c2d2e2f') doesn't exist in runtime store.",
            what_of([&] { store.Get(raw_id(0x20)); }));
  EXPECT_EQ("Key set (id: '202122232425262728292a2b2c2d2e2f') doesn't exist in runtime store.",
            what_of([&] { store.Get(id(0x20)); }));
  const boost::shared_ptr<crypto::CKeySetId> no_id;
  EXPECT_EQ("Key set ID is not specified.", what_of([&] { store.Find(no_id); }));
  EXPECT_EQ("Key set ID is not specified.", what_of([&] { store.Get(no_id); }));
  EXPECT_EQ("Key set is not specified.", what_of([&] { store.Add(boost::shared_ptr<CKeySet>()); }));

  // FindByBase64 matches only text that decodes to exactly 16 bytes of a stored id. Lengths 15 and
  // 17, empty text and an unknown id all give an empty result without throwing.
  EXPECT_TRUE(store.FindByBase64(base64_of_id(0x10, 16)));
  EXPECT_FALSE(store.FindByBase64(base64_of_id(0x10, 15)));
  EXPECT_FALSE(store.FindByBase64(base64_of_id(0x10, 17)));
  EXPECT_FALSE(store.FindByBase64(""));
  EXPECT_FALSE(store.FindByBase64(base64_of_id(0x20, 16)));
}

TEST(RuntimeKeyStore, ListsInIdentifierOrderAndAppends) {
  CRuntimeKeyStore store;
  crypto::CKeySetCollection collection(
      {with_role(0x30, crypto::enMeta), with_role(0x10, crypto::enStorage), with_role(0x20, crypto::enMeta)});
  // The sets go in as 0x30, 0x10, 0x20, so any sorting done by GetAll shows in its result.
  store.AddKeySets(collection);

  std::vector<boost::shared_ptr<CKeySet>> all;
  store.GetAll(all);
  ASSERT_EQ(3u, all.size());
  EXPECT_EQ(0x10, all[0]->GetId()->GetRaw().bytes[0]);
  EXPECT_EQ(0x30, all[2]->GetId()->GetRaw().bytes[0]);
  // GetAll hands out clones, while Find returns the stored object.
  EXPECT_NE(store.Find(raw_id(0x10)), all[0]);  // clones

  // The vector starts with one element, and GetByRole appends the two enMeta sets to it. The
  // appended items are the stored objects themselves.
  std::vector<boost::shared_ptr<CKeySet>> meta = {all[0]};
  store.GetByRole(crypto::enMeta, meta);
  ASSERT_EQ(3u, meta.size());
  EXPECT_EQ(store.Find(raw_id(0x20)), meta[1]);  // the stored objects
  EXPECT_EQ(store.Find(raw_id(0x30)), meta[2]);

  // Remove skips the null id and the unknown id 0x70 without throwing, so only 0x20 goes.
  store.Remove({id(0x20), boost::shared_ptr<crypto::CKeySetId>(), id(0x70)});
  std::vector<std::string> ids;
  store.GetIds(ids);
  EXPECT_EQ(
      (std::vector<std::string>{"101112131415161718191a1b1c1d1e1f", "303132333435363738393a3b3c3d3e3f"}),
      ids);
}

TEST(RuntimeKeyStore, ClearKeepsPoliciesAndCloneSharesTheirTargets) {
  CRuntimeKeyStore store;
  store.Add(with_role(0x10, crypto::enStorage));
  const auto target = id(0x10);
  store.SetPolicy1(crypto::CCryptoProcessingPolicy(true, target, false));
  store.SetPolicy3(crypto::CCryptoProcessingPolicy(true, nullptr, true));

  const auto copy = store.Clone();
  // Clone shares the policy's target id object (same raw pointer) even though it copies the key
  // sets.
  EXPECT_EQ(target.get(), copy->GetPolicy1().GetTargetKeySetId().get());
  EXPECT_EQ(1, copy->GetPolicy3().GetType());
  // Policy2 was never set and reads type 0.
  EXPECT_EQ(0, copy->GetPolicy2().GetType());
  ASSERT_TRUE(copy->Find(raw_id(0x10)));
  EXPECT_NE(store.Find(raw_id(0x10)), copy->Find(raw_id(0x10)));

  // Clear affects only this store: the clone keeps its set, and the policies read below are still
  // in place.
  store.Clear();
  EXPECT_FALSE(store.Find(raw_id(0x10)));
  EXPECT_TRUE(copy->Find(raw_id(0x10)));
  EXPECT_EQ(2, store.GetPolicy1().GetType());
  EXPECT_EQ(1, store.GetPolicy3().GetType());
}

}  // namespace
