/*
 * Packs an AES key and IV into one length-prefixed byte array and parses such an array back.
 * Serialize writes a 26-byte header, zero apart from the two lengths, then the key and IV bytes
 * into a wiping memory stream. Deserialize reads the header and hands each length to read_part,
 * which copies that many bytes into a fresh wiping array. The key and IV are held by shared
 * pointer and handed out without copying.
 */
#include "crypto/aes_key_iv_blob.h"

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstring>

#include "exc/rethrow.h"
#include "io/mem_stream.h"
#include "text/checked_cast.h"
#include "text/number_text.h"

namespace crypto {

namespace {

const size_t kKeyLengthOffset = 18;
const size_t kIVLengthOffset = 22;
const size_t kHeaderSize = 26;

using wiping_stream_t = io::mem_stream_tt<wiping_array_t>;

uint32_t array_size(const boost::shared_ptr<wiping_array_t>& array) {
  // A missing array counts as length 0; checked_cast refuses a size that does not fit the 32-bit
  // field.
  return array ? util::checked_cast<uint32_t>(array->size()) : 0;
}

const char* first_byte(const boost::shared_ptr<wiping_array_t>& array) {
  return array && !array->empty() ? array->data() : nullptr;
}

// `length` bytes from the blob into a new wiping array, refused before allocating when the blob has
// fewer left.
boost::shared_ptr<wiping_array_t> read_part(wiping_stream_t& stream, uint32_t length) {
  const uint64_t left = stream.remaining();
  // Example: a 30-byte blob has 4 bytes left after the header, so K = 10 fails here as a short
  // read of 4 against 10, without allocating the 10 bytes.
  if (length > left) io::detail::throw_short_read(static_cast<size_t>(left), length);
  auto part = boost::make_shared<wiping_array_t>(length);
  if (length != 0) stream.read_exact(part->data(), length);
  return part;
}

}  // namespace

CAesKeyIVBlob::CAesKeyIVBlob(const boost::shared_ptr<wiping_array_t>& key,
                             const boost::shared_ptr<wiping_array_t>& iv)
    : m_key(key), m_iv(iv) {}

boost::shared_ptr<wiping_array_t> CAesKeyIVBlob::GetKey() const { return m_key; }

boost::shared_ptr<wiping_array_t> CAesKeyIVBlob::GetIV() const { return m_iv; }

const char* CAesKeyIVBlob::GetKeyData() const { return first_byte(m_key); }

const char* CAesKeyIVBlob::GetIVData() const { return first_byte(m_iv); }

boost::shared_ptr<wiping_array_t> CAesKeyIVBlob::Serialize() const {
  const uint32_t key_length = array_size(m_key);
  const uint32_t iv_length = array_size(m_iv);
  char header[kHeaderSize] = {};
  std::memcpy(header + kKeyLengthOffset, &key_length, sizeof key_length);
  std::memcpy(header + kIVLengthOffset, &iv_length, sizeof iv_length);

  wiping_stream_t stream;
  stream.write_exact(header, kHeaderSize);
  if (key_length != 0) stream.write_exact(m_key->data(), key_length);
  if (iv_length != 0) stream.write_exact(m_iv->data(), iv_length);
  return stream.get_buffer();
}

boost::shared_ptr<CAesKeyIVBlob> CAesKeyIVBlob::Deserialize(const boost::shared_ptr<wiping_array_t>& blob) {
  // Substitutes an empty array so the failure path can still report a size, here 0; the 26-byte
  // header read then fails.
  const boost::shared_ptr<wiping_array_t> bytes = blob ? blob : boost::make_shared<wiping_array_t>();
  try {
    wiping_stream_t stream(bytes);
    char header[kHeaderSize];
    stream.read_exact(header, kHeaderSize);
    uint32_t key_length = 0;
    uint32_t iv_length = 0;
    std::memcpy(&key_length, header + kKeyLengthOffset, sizeof key_length);
    std::memcpy(&iv_length, header + kIVLengthOffset, sizeof iv_length);
    const auto key = read_part(stream, key_length);
    const auto iv = read_part(stream, iv_length);
    return boost::make_shared<CAesKeyIVBlob>(key, iv);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to deserialize AES key/IV blob, specified data size: '%1'.",
                                 util::to_string(bytes->size()), e);
  }
}

}  // namespace crypto
