/*
 * Checks CKeySet: its version 1 binary form byte for byte, round trips of descriptions and repair
 * records, refusal of bad or cut input without allocating the claimed lengths, the ToString and
 * name texts, what Equals compares, the three clone kinds, repair-key-set lookup and the key and
 * record list operations. Most tests start from example_spec, the default spec plus one two-byte
 * AES IV key, and pass through serialized and read_back to cross the binary form in memory.
 */
#include "crypto/key_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "crypto/key_material.h"
#include "crypto/restore_key_repair_rec.h"
#include "io/recording_dev.h"
#include "logging/process_log.h"
#include "support/allocation_watch.h"

namespace {

using crypto::CKey;
using crypto::CKeySet;
using namespace crypto_test;

// Text of raw_id(0x00), the default identifier.
const char* const kCountingHex = "000102030405060708090a0b0c0d0e0f";

key_set_spec_t example_spec() {
  key_set_spec_t spec;
  spec.keys = {key(CKey::enAESIVKey, bytes("AA BB"))};
  return spec;
}

std::string serialized(const CKeySet& keySet) {
  byte_stream_t out;
  keySet.Serialize(out);
  return written(out);
}

boost::shared_ptr<CKeySet> read_back(const std::string& data) {
  auto in = reading(data);
  return CKeySet::Deserialize(in);
}

// The start of a version 1 form up to and including the description length.
std::string head(uint32_t description_length) {
  // Version 1, a zero word as in the default spec, then the description length; the cases using it
  // append their own description bytes.
  return host_uint32(1) + host_uint32(0) + host_uint32(description_length);
}

TEST(KeySetBinary, WritesTheVersionOneFormByteForByte) {
  const auto keySet = key_set(example_spec());
  const std::string data = serialized(*keySet);
  EXPECT_EQ(
      "01 00 00 00 00 00 00 00 03 00 00 00 61 62 63 02 00 00 00 01 00 00 00 00 00 00 00 "
      "44 33 22 11 88 77 66 55 02 00 00 00 02 00 00 00 AA BB "
      "10 00 00 00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
      hex(data));
  // The identifier's 20-byte form closes the key set.
  ASSERT_EQ(65u, data.size());

  const auto read = read_back(data);
  EXPECT_TRUE(read->Equals(keySet));
  // Timestamp, description and role are checked apart from Equals, which ignores the timestamp and
  // compares only the description's length.
  EXPECT_EQ(keySet->GetTimestamp().ticks(), read->GetTimestamp().ticks());
  EXPECT_EQ(L"abc", read->GetDescription());
  EXPECT_EQ(crypto::enStorage, read->GetRole());
}

TEST(KeySetBinary, RoundTripsRecordsAndTextsOfAnyLength) {
  key_set_spec_t spec = example_spec();
  spec.description = L"\u00e9";
  spec.records = {record(0x20, "one"), record(0x30, "")};
  const auto keySet = key_set(spec);
  const std::string data = serialized(*keySet);
  // The description length counts UTF-8 bytes: the one character takes two.
  EXPECT_EQ("02 00 00 00 C3 A9", hex(data.substr(8, 6)));

  const auto read = read_back(data);
  EXPECT_EQ(L"\u00e9", read->GetDescription());
  const auto records = read->GetRepairRecords();
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(crypto::CKeySetId(raw_id(0x20)), *records[0]->GetMasterKeyId());
  EXPECT_EQ("one", as_string(*records[0]->GetRestoreBlob()));
  EXPECT_EQ(crypto::CKeySetId(raw_id(0x30)), *records[1]->GetMasterKeyId());

  spec.description.clear();
  const std::string empty_text = serialized(*key_set(spec));
  // With an empty description the role word follows the length directly.
  EXPECT_EQ(head(0) + host_uint32(crypto::enStorage), empty_text.substr(0, 16));
  EXPECT_TRUE(read_back(empty_text)->GetDescription().empty());
}

TEST(KeySetBinary, RefusesBadOrCutInputWithTheFailingPartsMessage) {
  // whole is the 65-byte form: cutting it at 20 leaves 1 of the 4 key-count bytes, and cutting at
  // 60 ends 11 bytes into the identifier, which begins at byte 49 after its length prefix.
  const std::string whole = serialized(*key_set(example_spec()));
  struct Case {
    std::string name;
    std::string input;
    std::string expected;
  };
  // The version is checked before anything else and prints unsigned here. Over a memory stream a
  // huge description length is refused outright with its own message, while 10 with 3 bytes behind
  // it fails as a short read. In the UTF-8 case the one description byte is 0xff and the valid
  // form follows from the role on, so only the text conversion fails.
  const Case cases[] = {
      {"version 2", host_uint32(2) + whole.substr(4), "Unknown keyset version: '2'."},
      {"version all ones", host_uint32(0xFFFFFFFF), "Unknown keyset version: '4294967295'."},
      {"cut description", head(10) + "abc",
       "Failed to retrieve string from the IO device: received less bytes (3) than expected (10)."},
      {"forged description length", head(0xFFFFFFFF) + "abc",
       "Invalid length of the binary data '4294967295'."},
      {"bad UTF-8", head(1) + "\xff" + whole.substr(15),
       "Multibyte UTF8 string cannot be converted to unicode string. Source string: [\xff]."},
      {"cut header", whole.substr(0, 20),
       "Failed to retrieve value from the binary stream: received less bytes (1) than expected (4)."},
      {"key count beyond the data", whole.substr(0, 19) + host_uint32(0xFFFFFFFF) + whole.substr(23, 12),
       "Failed to retrieve value from the binary stream: received less bytes (0) than expected (4).\n"
       "--tr:Failed to de-serialize encryption key from memory stream."},
      {"cut identifier", whole.substr(0, 60),
       "Failed to retrieve value from the binary stream: received less bytes (11) than expected (16).\n"
       "--tr:Failed to deserialize keyset."},
  };
  for (const Case& c : cases) {
    allocation_watch_t watch;
    EXPECT_EQ(c.expected, what_of([&] { read_back(c.input); })) << c.name;
    // No single allocation may reach 4 KiB, whatever length the input claims.
    EXPECT_LT(watch.largest_request(), 4096u) << c.name;
  }
}

// Over a device whose length is unknown (a socket, a pipe), a claimed length takes memory only as its
// bytes arrive: 500,000,000 claimed with three bytes behind it fails as a short read.
TEST(KeySetBinary, ForgedLengthsOverAStreamDeviceCostOnlyTheBytesThatCame) {
  const std::string forged = host_uint32(500000000) + "cut";
  const std::string id_bytes(reinterpret_cast<const char*>(raw_id(0).bytes), crypto::SRawKeySetId::kSize);
  struct Case {
    std::string name;
    std::string input;
    std::function<void(io::binary_stream_tt&)> read;
    std::string expected;
  };
  // Each part is read on its own so its own length handling meets the forged value; the repair
  // record case gives a full identifier first so that the blob length is the forged one.
  const Case cases[] = {
      {"description", head(500000000) + "cut", [](io::binary_stream_tt& in) { CKeySet::Deserialize(in); },
       "Failed to retrieve string from the IO device: received less bytes (3) than expected (500000000)."},
      {"key bytes", host_uint32(CKey::enAESIVKey) + forged,
       [](io::binary_stream_tt& in) { CKey::Deserialize(in); },
       "Failed to retrieve value from the binary stream: received less bytes (3) than expected (500000000).\n"
       "--tr:Failed to de-serialize encryption key from memory stream."},
      {"repair blob", host_uint32(16) + id_bytes + forged,
       [](io::binary_stream_tt& in) { crypto::CRestoreKeyRepairRec::Deserialize(in); },
       "Failed to retrieve value from the binary stream: received less bytes (3) than expected (500000000).\n"
       "--tr:Failed to de-serialize keyset repair record from memory stream."},
  };
  for (const Case& c : cases) {
    auto device = boost::make_shared<io_test::recording_dev_t>();
    device->input = c.input;
    // Unlike the memory streams above, this device has no known length, so these cases fail as
    // short reads rather than as an invalid length.
    io::binary_stream_tt in(device);
    allocation_watch_t watch;
    EXPECT_EQ(c.expected, what_of([&] { c.read(in); })) << c.name;
    // 256 KiB is far below the claimed 500,000,000 bytes.
    EXPECT_LT(watch.largest_request(), 256u * 1024) << c.name;
  }
}

TEST(KeySetText, ListsIdRoleCountsAndMasters) {
  key_set_spec_t spec = example_spec();
  spec.keys.push_back(key(CKey::enPublicKey, "pub"));
  spec.records = {record(0x20, "blob")};
  // Role name in parentheses, then the counts, then the master identifiers of the repair records.
  EXPECT_EQ(std::string("ID: ") + kCountingHex +
                " (storage), keys: 2, repair records: 1 (master keys: 202122232425262728292a2b2c2d2e2f)",
            key_set(spec)->ToString());

  spec.records.clear();
  spec.role = 7;
  // An unnamed role prints as unknown with its number, and with no records the master list is left
  // out.
  EXPECT_EQ(std::string("ID: ") + kCountingHex + " (unknown ('7')), keys: 2, repair records: 0",
            key_set(spec)->ToString());
}

TEST(KeySetText, MaskingLeavesOnlyIdAndRole) {
  // The masking flag is read once per process: the check runs in a fresh process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child turns masking on, builds the text and exits 0 only if it holds just the identifier
  // and role; the stderr line only helps on failure, and the empty pattern accepts any output.
  EXPECT_EXIT(
      {
        logging::log_t::instance()->set_masking(true);
        key_set_spec_t spec = example_spec();
        spec.records = {record(0x20, "blob")};
        const std::string text = key_set(spec)->ToString();
        std::fprintf(stderr, "%s\n", text.c_str());
        std::exit(text == std::string("ID: ") + kCountingHex + " (storage)" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(KeySetText, AlgorithmAndRoleNames) {
  struct Case {
    int value;
    std::string algorithm;
    std::string role;
  };
  const Case cases[] = {
      {0, "AES256CBC", "unknown ('0')"},       {1, "RSA", "session"},
      {2, "Unknown Algorithm", "storage"},     {7, "Unknown Algorithm", "unknown ('7')"},
      {8, "Unknown Algorithm", "policy"},      {10, "Unknown Algorithm", "nas session"},
      {12, "Unknown Algorithm", "kms master"}, {-1, "Unknown Algorithm", "unknown ('-1')"},
  };
  // The same number goes through both name tables; unnamed algorithms share one text while unnamed
  // roles show their number.
  for (const Case& c : cases) {
    EXPECT_EQ(c.algorithm, crypto::AlgorithmToString(c.value)) << c.value;
    EXPECT_EQ(c.role, crypto::RoleToString(c.value)) << c.value;
  }
  EXPECT_TRUE(crypto::IsAesAlgorithm(0));
  EXPECT_FALSE(crypto::IsAesAlgorithm(1));
  EXPECT_EQ(CKey::enPublicKey, crypto::RsaRepairSubtypeToKeyType(0));
  EXPECT_EQ(CKey::enAESIVKey, crypto::RsaRepairSubtypeToKeyType(1));
  // Only subtypes 0 and 1 map to key types; any other throws.
  EXPECT_EQ("Unsupported RSA repair record key subtype: 2",
            what_of([] { crypto::RsaRepairSubtypeToKeyType(2); }));
}

TEST(KeySet, RefusesAnEmptyIdentifier) {
  // The constructor checks the identifier before keeping anything.
  EXPECT_EQ("Key set id cannot be null", what_of([] {
              CKeySet(boost::shared_ptr<crypto::CKeySetId>(), 0, L"", 0, {}, {}, util::filetime_t());
            }));
}

// Equals compares algorithm, role, description length, identifier and keys matched by type; it
// ignores the description's text, repair records, the order of keys of distinct types and the
// timestamp. Each case is checked in both directions.
TEST(KeySetEquals, ComparesAlgorithmRoleTextLengthIdAndKeysByType) {
  key_set_spec_t base;
  base.keys = {key(CKey::enAESIVKey, "aes"), key(CKey::enPublicKey, "pub")};
  base.records = {record(0x20, "blob")};
  const auto reference = key_set(base);

  struct Case {
    std::string name;
    std::function<void(key_set_spec_t&)> change;
    bool equal;
  };
  const Case cases[] = {
      {"same", [](key_set_spec_t&) {}, true},
      {"other text of the same length", [](key_set_spec_t& s) { s.description = L"xyz"; }, true},
      {"keys of distinct types reordered",
       [](key_set_spec_t& s) {
         s.keys = {key(CKey::enPublicKey, "pub"), key(CKey::enAESIVKey, "aes")};
       },
       true},
      {"other repair records",
       [](key_set_spec_t& s) {
         s.records = {record(0x40, "x"), record(0x50, "y")};
       },
       true},
      {"other time stamp", [](key_set_spec_t& s) { s.timestamp = 1; }, true},
      {"longer text", [](key_set_spec_t& s) { s.description = L"abcd"; }, false},
      {"other algorithm", [](key_set_spec_t& s) { s.algorithm = crypto::enRsa; }, false},
      {"other role", [](key_set_spec_t& s) { s.role = crypto::enMeta; }, false},
      {"other identifier", [](key_set_spec_t& s) { s.id = 0x01; }, false},
      {"other key bytes", [](key_set_spec_t& s) { s.keys[1] = key(CKey::enPublicKey, "puB"); }, false},
      {"one key fewer", [](key_set_spec_t& s) { s.keys.pop_back(); }, false},
      {"a key type the other lacks", [](key_set_spec_t& s) { s.keys[1] = key(CKey::enPrivateKey, "pub"); },
       false},
  };
  for (const Case& c : cases) {
    key_set_spec_t spec = base;
    c.change(spec);
    EXPECT_EQ(c.equal, reference->Equals(key_set(spec))) << c.name;
    EXPECT_EQ(c.equal, key_set(spec)->Equals(reference)) << c.name;
  }
  EXPECT_FALSE(reference->Equals(boost::shared_ptr<CKeySet>()));
  EXPECT_TRUE(reference->Equals(reference));
}

// Each key is compared with the other set's first key of its type: both "a" keys of twice match
// mixed's first "a", but mixed's "b" meets twice's first "a", so the result depends on direction.
TEST(KeySetEquals, TwoKeysOfOneTypeAreEachComparedWithTheOthersFirstOfThatType) {
  key_set_spec_t twice;
  twice.keys = {key(CKey::enPublicKey, "a"), key(CKey::enPublicKey, "a")};
  key_set_spec_t mixed;
  mixed.keys = {key(CKey::enPublicKey, "a"), key(CKey::enPublicKey, "b")};
  EXPECT_TRUE(key_set(twice)->Equals(key_set(mixed)));
  EXPECT_FALSE(key_set(mixed)->Equals(key_set(twice)));
}

TEST(KeySetEquals, OppositeComparisonsOnTwoThreadsBothFinish) {
  key_set_spec_t spec = example_spec();
  const auto a = key_set(spec);
  const auto b = key_set(spec);
  std::atomic<int> equal_count{0};
  const int rounds = 20000;
  // The threads compare in opposite directions at once; both must finish and all 40,000
  // comparisons must find the sets equal.
  std::thread first([&] {
    for (int i = 0; i < rounds; ++i) equal_count += a->Equals(b) ? 1 : 0;
  });
  std::thread second([&] {
    for (int i = 0; i < rounds; ++i) equal_count += b->Equals(a) ? 1 : 0;
  });
  first.join();
  second.join();
  EXPECT_EQ(2 * rounds, equal_count.load());
}

TEST(KeySetClones, ShareOrCopyKeysAndRecordsAsEachPromises) {
  key_set_spec_t spec = example_spec();
  spec.records = {record(0x20, "blob")};
  const auto original = key_set(spec);

  const auto deep = original->DeepClone();
  // DeepClone copies the keys and drops the repair records, yet shares the identifier object.
  EXPECT_FALSE(deep->HasRepairRecords());
  EXPECT_TRUE(deep->Equals(original));
  EXPECT_EQ(original->GetId().get(), deep->GetId().get());

  // Keeps the repair records and drops every key.
  const auto without = original->CloneWithoutSensitiveKeys();
  EXPECT_FALSE(without->HasKeys());
  EXPECT_EQ(1u, without->GetRepairRecords().size());

  const auto shallow = original->Clone();
  // Clone shares the records and keys but has its own role.
  EXPECT_EQ(original->GetRepairRecords()[0], shallow->GetRepairRecords()[0]);
  shallow->SetRole(crypto::enMeta);
  EXPECT_EQ(crypto::enStorage, original->GetRole());
  shallow->WipeKeys();
  // The clone shares its keys: the original's key is cleared, the deep clone's is not.
  EXPECT_EQ(CKey::enUnknownKey, original->GetKeys()[0]->GetType());
  EXPECT_TRUE(original->GetKeys()[0]->GetData().empty());
  EXPECT_EQ(bytes("AA BB"), as_string(deep->GetKeys()[0]->GetData()));
  // The wiped key stays in the list, so HasKeys still holds.
  EXPECT_TRUE(original->HasKeys());
}

TEST(KeySetClones, DeepCloneWithRepairRecordsAddsOnlyNewMasters) {
  key_set_spec_t spec = example_spec();
  spec.records = {record(0x20, "own"), record(0x20, "own again")};
  const auto original = key_set(spec);
  const auto fresh = record(0x40, "new");
  // The original's records are kept, its second 0x20 included; of the given records only the first
  // for a master not yet present is added: "extra" is skipped for 0x20, fresh is added as the same
  // object, "duplicate" is skipped for 0x40.
  const auto copy =
      original->DeepCloneWithRepairRecords({record(0x20, "extra"), fresh, record(0x40, "duplicate")});
  const auto records = copy->GetRepairRecords();
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ("own", as_string(*records[0]->GetRestoreBlob()));
  EXPECT_EQ("own again", as_string(*records[1]->GetRestoreBlob()));
  EXPECT_EQ(fresh, records[2]);
  EXPECT_EQ(2u, original->GetRepairRecords().size());
  // The keys are copied, not shared.
  EXPECT_NE(original->GetKeys()[0], copy->GetKeys()[0]);
}

TEST(KeySet, FindRepairKeySetFollowsRecordsToAMasterWithTheRole) {
  const auto session = key_set_with_masters(0x40, {});
  session->SetRole(crypto::enSession);
  const auto meta = key_set_with_masters(0x50, {});
  meta->SetRole(crypto::enMeta);
  crypto::key_set_map_t map;
  map[raw_id(0x40)] = session;
  map[raw_id(0x50)] = meta;

  // 0x30 is not in the map and is passed over.
  const auto keySet = key_set_with_masters(0x00, {0x30, 0x40, 0x50});
  // Records are followed in order, each master is looked up in the map, and the first one found
  // with the asked role is returned; no match or no records gives null.
  EXPECT_EQ(meta, keySet->FindRepairKeySet(crypto::enMeta, map));
  EXPECT_EQ(session, keySet->FindRepairKeySet(crypto::enSession, map));
  EXPECT_FALSE(keySet->FindRepairKeySet(crypto::enUser, map));
  EXPECT_FALSE(key_set_with_masters(0x00, {})->FindRepairKeySet(crypto::enMeta, map));
}

TEST(KeySet, ListOperationsKeepOrderAndReplaceWhole) {
  const auto keySet = key_set_with_masters(0x00, {});
  EXPECT_FALSE(keySet->HasKeys());
  keySet->AddKey(key(CKey::enPublicKey, "one"));
  keySet->AddKey(key(CKey::enPublicKey, "two"));
  // FindKey returns the first key of the type, "one"; SetKeys then replaces the whole list.
  EXPECT_EQ("one", as_string(keySet->FindKey(CKey::enPublicKey)->GetData()));
  EXPECT_FALSE(keySet->FindKey(CKey::enPrivateKey));
  keySet->SetKeys({key(CKey::enPrivateKey, "three")});
  std::vector<boost::shared_ptr<CKey>> keys = {key(0, "stale")};
  // GetKeys replaces the vector's contents, so "stale" is gone, unlike the collection's
  // two-argument GetByRole, which appends.
  keySet->GetKeys(keys);
  ASSERT_EQ(1u, keys.size());
  EXPECT_EQ("three", as_string(keys[0]->GetData()));

  const auto given = record(0x20, "blob");
  keySet->AddRepairRecord(given);
  keySet->AddRepairRecord(id(0x30), shared_wiping("other"));
  const auto records = keySet->GetRepairRecords();
  ASSERT_EQ(2u, records.size());
  // A new record with the given one's parts.
  EXPECT_NE(given, records[0]);
  // The new record shares the given record's blob pointer.
  EXPECT_EQ(given->GetRestoreBlob(), records[0]->GetRestoreBlob());
  EXPECT_EQ("Master key id cannot be null", what_of([&] {
              keySet->AddRepairRecord(boost::shared_ptr<crypto::CKeySetId>(), shared_wiping("x"));
            }));
  // A null master throws before anything is added, so the count stays 2.
  EXPECT_EQ(2u, keySet->GetRepairRecords().size());
}

TEST(KeySet, TimestampText) {
  key_set_spec_t spec;
  spec.timestamp = static_cast<uint64_t>(util::seconds_to_filetime(1714566896));  // 2024-05-01 12:34:56 UTC
  // Day first, then month, neither padded with a leading zero.
  EXPECT_EQ("1/5/2024 12:34:56", key_set(spec)->GetTimestampText());
}

}  // namespace
