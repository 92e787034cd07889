/*
 * Helpers that turn readable test inputs into the byte strings, wiping arrays, streams,
 * identifiers, keys, repair records and key sets the crypto tests build and compare. The text
 * helpers go both ways: bytes parses spaced hex into raw bytes and hex prints raw bytes back, so
 * expected binary forms can be written and failures read as hex. Identifiers come from raw_id,
 * whose counting bytes make the first byte enough to tell test identifiers apart, and
 * key_set_spec_t carries defaults that key_set passes straight to the CKeySet constructor.
 */
#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_array.h"
#include "crypto/key.h"
#include "crypto/key_set.h"
#include "crypto/key_set_id.h"
#include "crypto/wiping_array.h"
#include "io/mem_stream.h"
#include "support/what_of.h"

// Byte texts and small key material shared by the crypto tests.
namespace crypto_test {

// "02 00 AA" → the three bytes; blanks are only for the eye.
inline std::string bytes(const std::string& hex) {
  std::string out;
  std::string digits;
  for (const char c : hex) {
    if (c == ' ') continue;
    digits += c;
    // Bytes are taken two digits at a time; a trailing odd digit stays in digits and is dropped,
    // and a non-hex pair makes std::stoul throw std::invalid_argument.
    if (digits.size() == 2) {
      out += static_cast<char>(std::stoul(digits, nullptr, 16));
      digits.clear();
    }
  }
  return out;
}

// The inverse, upper case and blank-separated, so failures show readable bytes.
inline std::string hex(const std::string& data) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : data) {
    // A blank goes before every byte but the first, so "\x02\xAA" prints as "02 AA" and an empty
    // input gives "".
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0f];
  }
  return out;
}

inline std::string host_uint32(uint32_t value) {
  // Native byte order: the tests expect "02 00 00 00" for 2, so they assume a little-endian host.
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

inline crypto::wiping_array_t wiping(const std::string& data) {
  return crypto::wiping_array_t(data.begin(), data.end());
}

inline boost::shared_ptr<crypto::wiping_array_t> shared_wiping(const std::string& data) {
  return boost::make_shared<crypto::wiping_array_t>(data.begin(), data.end());
}

template <class T>
std::string as_string(const T& array) {
  return std::string(array.begin(), array.end());
}

using byte_stream_t = io::mem_stream_tt<cnt::array_t<char>>;

// A memory stream that reads `data` from its start.
inline byte_stream_t reading(const std::string& data) {
  return byte_stream_t(boost::make_shared<cnt::array_t<char>>(data.begin(), data.end()));
}

inline std::string written(const byte_stream_t& stream) { return as_string(*stream.get_buffer()); }

// The identifier whose 16 bytes count up from `first`.
inline crypto::SRawKeySetId raw_id(unsigned char first) {
  crypto::SRawKeySetId raw;
  // raw_id(0x30) gives 30 31 … 3f, the hex text the collection tests' not-found message shows.
  for (unsigned char i = 0; i < crypto::SRawKeySetId::kSize; ++i) raw.bytes[i] = first + i;
  return raw;
}

inline boost::shared_ptr<crypto::CKeySetId> id(unsigned char first) {
  return crypto::CKeySetId::Create(raw_id(first));
}

inline boost::shared_ptr<crypto::CKey> key(int type, const std::string& data) {
  return boost::make_shared<crypto::CKey>(type, wiping(data));
}

inline boost::shared_ptr<crypto::CRestoreKeyRepairRec> record(unsigned char master, const std::string& blob) {
  return boost::make_shared<crypto::CRestoreKeyRepairRec>(id(master), shared_wiping(blob));
}

// The byte-exact form in key_set_test depends on these defaults; changing one changes those
// expected bytes.
struct key_set_spec_t {
  unsigned char id = 0x00;
  int algorithm = crypto::enAes256Cbc;
  std::wstring description = L"abc";
  int role = crypto::enStorage;
  std::vector<boost::shared_ptr<crypto::CKey>> keys;
  std::vector<boost::shared_ptr<crypto::CRestoreKeyRepairRec>> records;
  uint64_t timestamp = 0x5566778811223344;
};

inline boost::shared_ptr<crypto::CKeySet> key_set(const key_set_spec_t& spec) {
  return boost::make_shared<crypto::CKeySet>(id(spec.id), spec.algorithm, spec.description, spec.role,
                                             spec.keys, spec.records, util::filetime_t(spec.timestamp));
}

// A key set with identifier `first`.. and repair records naming the given masters.
inline boost::shared_ptr<crypto::CKeySet> key_set_with_masters(unsigned char first,
                                                               const std::vector<unsigned char>& masters) {
  key_set_spec_t spec;
  spec.id = first;
  // Each record carries the blob "blob" while the key list stays empty, so these key sets have no
  // keys.
  for (const unsigned char master : masters) spec.records.push_back(record(master, "blob"));
  return key_set(spec);
}

}  // namespace crypto_test
