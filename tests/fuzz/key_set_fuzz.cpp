// The binary forms of the crypto key material that arrives in messages and key files: key set
// collections, key sets, keys, repair records, key set identifiers, AES key/IV blobs and crypto
// processing policies; and the text form of a key set identifier. The first byte picks the form and
// whether its bytes come from memory or from a device that does not tell how many are left; the rest
// is its bytes. What reads writes bytes that read back and write the same bytes again.

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "crypto/aes_key_iv_blob.h"
#include "crypto/crypto_processing_policy.h"
#include "crypto/key.h"
#include "crypto/key_set.h"
#include "crypto/key_set_collection.h"
#include "crypto/key_set_id.h"
#include "crypto/restore_key_repair_rec.h"
#include "fuzz_support.h"
#include "io/mem_stream.h"
#include "stream_device.h"

namespace {

using stream_t = io::mem_stream_tt<cnt::array_t<char>>;

std::string Bytes(const stream_t& stream) {
  const auto buffer = stream.get_buffer();
  return std::string(buffer->begin(), buffer->end());
}

stream_t Reading(const std::string& bytes) {
  return stream_t(boost::make_shared<cnt::array_t<char>>(bytes.begin(), bytes.end()));
}

bool g_from_stream = false;

// Read<T>(stream) gives a pointer to what was read; Write(object, stream) writes it.
template <class Read, class Write>
void RoundTrip(const std::string& bytes, Read read, Write write, const char* what) {
  stream_t in = Reading(bytes);
  io::binary_stream_tt from_device(fuzz::StreamDevice(bytes));
  decltype(read(in)) first;
  try {
    first = g_from_stream ? read(from_device) : read(in);
  } catch (const std::exception&) {
    return;
  }
  fuzz::Check(first != nullptr, what, "read gives nothing");
  stream_t written;
  write(*first, written);
  std::string again;
  try {
    stream_t back = Reading(Bytes(written));
    const auto second = read(back);
    stream_t rewritten;
    write(*second, rewritten);
    again = Bytes(rewritten);
  } catch (const std::exception& e) {
    fuzz::Fail(what, std::string("written bytes are refused: ") + e.what());
  }
  fuzz::Check(again == Bytes(written), what, "the second write differs");
}

void AesBlobRoundTrip(const std::string& bytes) {
  boost::shared_ptr<crypto::CAesKeyIVBlob> blob;
  try {
    blob = crypto::CAesKeyIVBlob::Deserialize(
        boost::make_shared<crypto::wiping_array_t>(bytes.begin(), bytes.end()));
  } catch (const std::exception&) {
    return;
  }
  const auto written = blob->Serialize();
  boost::shared_ptr<crypto::CAesKeyIVBlob> back;
  try {
    back = crypto::CAesKeyIVBlob::Deserialize(written);
  } catch (const std::exception& e) {
    fuzz::Fail("AES key/IV blob round trip", std::string("written bytes are refused: ") + e.what());
  }
  fuzz::Check(*back->GetKey() == *blob->GetKey() && *back->GetIV() == *blob->GetIV(),
              "AES key/IV blob round trip");
}

// A policy is a value, not a pointer: read it into one for RoundTrip.
boost::shared_ptr<crypto::CCryptoProcessingPolicy> ReadPolicy(io::binary_stream_tt& stream) {
  return boost::make_shared<crypto::CCryptoProcessingPolicy>(
      crypto::CCryptoProcessingPolicy::Deserialize(stream));
}

// A text that reads as an identifier: its written text reads to the same identifier.
void IdTextRoundTrip(const std::string& text) {
  crypto::SRawKeySetId raw;
  try {
    raw = crypto::CKeySetId::FromString(text);
  } catch (const std::exception&) {
    return;
  }
  const std::string written = crypto::CKeySetId(raw).ToString();
  fuzz::Check(crypto::CKeySetId::FromString(written) == raw, "key set identifier text round trip", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t pick = input.TakeByte();
  g_from_stream = (pick / 8) % 2 == 1;
  const std::string bytes = input.TakeRest();
  switch (pick % 8) {
    case 0:
      RoundTrip(
          bytes, [](io::binary_stream_tt& s) { return crypto::CKeySetCollection::Deserialize(s); },
          [](const crypto::CKeySetCollection& c, stream_t& s) { c.Serialize(s); },
          "key set collection round trip");
      break;
    case 1:
      RoundTrip(
          bytes, [](io::binary_stream_tt& s) { return crypto::CKeySet::Deserialize(s); },
          [](const crypto::CKeySet& k, stream_t& s) { k.Serialize(s); }, "key set round trip");
      break;
    case 2:
      RoundTrip(
          bytes,
          [](io::binary_stream_tt& s) {
            const auto key = crypto::CKey::Deserialize(s);
            // An AES key carries a blob of its own.
            if (key->GetType() == crypto::CKey::enAESIVKey) {
              try {
                key->ToAesKeyIVBlob();
              } catch (const std::exception&) {
              }
            }
            return key;
          },
          [](const crypto::CKey& k, stream_t& s) { k.Serialize(s); }, "key round trip");
      break;
    case 3:
      RoundTrip(
          bytes, [](io::binary_stream_tt& s) { return crypto::CRestoreKeyRepairRec::Deserialize(s); },
          [](const crypto::CRestoreKeyRepairRec& r, stream_t& s) { r.Serialize(s); },
          "repair record round trip");
      break;
    case 4:
      RoundTrip(
          bytes, [](io::binary_stream_tt& s) { return crypto::CKeySetId::Deserialize(s); },
          [](const crypto::CKeySetId& id, stream_t& s) { crypto::CKeySetId::Serialize(s, id); },
          "key set identifier round trip");
      break;
    case 5:
      AesBlobRoundTrip(bytes);
      break;
    case 6:
      RoundTrip(
          bytes, ReadPolicy, [](const crypto::CCryptoProcessingPolicy& p, stream_t& s) { p.Serialize(s); },
          "crypto processing policy round trip");
      break;
    default:
      IdTextRoundTrip(bytes);
      break;
  }
  return 0;
}
