/*
 * Checks the keyset repair record's wire form: a four-byte id size that must be 16, the raw master
 * key id, a four-byte blob length, then the blob. Deserialize must refuse a wrong id size, a cut
 * field or an oversized length with the read trace and before allocating much. The constructor
 * must reject a null id or a null blob. A write that the device cuts short must surface under the
 * write trace.
 */
#include "crypto/restore_key_repair_rec.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto/key_material.h"
#include "io/recording_dev.h"
#include "support/allocation_watch.h"

namespace {

using crypto::CRestoreKeyRepairRec;
using namespace crypto_test;

// Every read failure is expected to end with this line.
const char* const kReadTrace = "\n--tr:Failed to de-serialize keyset repair record from memory stream.";

// The 16 raw id bytes that raw_id builds from a first byte, as they appear on the wire.
std::string raw_bytes(unsigned char first) {
  const crypto::SRawKeySetId raw = raw_id(first);
  return std::string(reinterpret_cast<const char*>(raw.bytes), 16);
}

TEST(RestoreKeyRepairRec, RoundTripsIdAndBlob) {
  byte_stream_t out;
  record(0x20, "restore")->Serialize(out);
  EXPECT_EQ(host_uint32(16) + raw_bytes(0x20) + host_uint32(7) + "restore", written(out));

  auto in = reading(written(out));
  const auto read = CRestoreKeyRepairRec::Deserialize(in);
  EXPECT_EQ(crypto::CKeySetId(raw_id(0x20)), *read->GetMasterKeyId());
  EXPECT_EQ("restore", as_string(*read->GetRestoreBlob()));

  // An empty blob is still a blob.
  byte_stream_t empty_out;
  record(0x20, "")->Serialize(empty_out);
  auto empty_in = reading(written(empty_out));
  // An empty blob reads back as an empty array, not as a null one.
  EXPECT_TRUE(CRestoreKeyRepairRec::Deserialize(empty_in)->GetRestoreBlob()->empty());
}

TEST(RestoreKeyRepairRec, RefusesBadOrCutInputBeforeAllocating) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {host_uint32(20) + raw_bytes(0) + host_uint32(0),
       "The size of the serialized keyset id is unexpected (20)."},
      {host_uint32(0xFFFFFFFF), "The size of the serialized keyset id is unexpected (-1)."},
      {host_uint32(16) + raw_bytes(0).substr(0, 9),
       "Failed to retrieve value from the binary stream: received less bytes (9) than expected (16)."},
      {host_uint32(16) + raw_bytes(0) + host_uint32(8) + "cut",
       "Failed to retrieve value from the binary stream: received less bytes (3) than expected (8)."},
      {host_uint32(16) + raw_bytes(0) + host_uint32(0xFFFFFFFF) + "cut",
       "Invalid length of the binary data '4294967295'."},
      {bytes("10 00"),
       "Failed to retrieve value from the binary stream: received less bytes (2) than expected (4)."},
  };
  for (const Case& c : cases) {
    auto in = reading(c.input);
    allocation_watch_t watch;
    EXPECT_EQ(c.expected + kReadTrace, what_of([&] { CRestoreKeyRepairRec::Deserialize(in); }))
        << hex(c.input);
    // Each refusal must happen before a buffer of the claimed size is requested.
    EXPECT_LT(watch.largest_request(), 4096u);
  }
}

TEST(RestoreKeyRepairRec, NeedsAMasterIdThenABlob) {
  const boost::shared_ptr<crypto::CKeySetId> no_id;
  const boost::shared_ptr<crypto::wiping_array_t> no_blob;
  // With both arguments null, the id message is the one thrown, so the id is checked first.
  EXPECT_EQ("Master key id cannot be null", what_of([&] { CRestoreKeyRepairRec(no_id, no_blob); }));
  EXPECT_EQ("Restore blob cannot be null", what_of([&] { CRestoreKeyRepairRec(id(1), no_blob); }));
}

TEST(RestoreKeyRepairRec, AShortWriteFailsUnderTheWriteTrace) {
  auto device = boost::make_shared<io_test::recording_dev_t>();
  // The record needs 4 + 16 + 4 + 7 = 31 bytes, so with a budget of 30 the device takes only six
  // of the blob's seven bytes.
  device->budget = 30;
  io::binary_stream_tt out(device);
  EXPECT_EQ(
      "Failed to write value to the binary stream: written less bytes (6) than expected (7).\n"
      "--tr:Failed to serialize keyset repair record from memory stream.",
      what_of([&] { record(0x20, "restore")->Serialize(out); }));
}

}  // namespace
