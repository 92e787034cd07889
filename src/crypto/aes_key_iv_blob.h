#pragma once

#include <boost/shared_ptr.hpp>

#include "crypto/wiping_array.h"

namespace crypto {

// An AES key and its initialisation vector. Both arrays are shared with whoever passed them in or
// asks for them; the blob never copies them.
//
// Byte layout, host byte order:
//   0   2  reserved, written as 0
//   2  16  reserved, written as zero bytes
//  18   4  uint32 key length K
//  22   4  uint32 IV length V
//  26   K  key bytes
//  26+K V  IV bytes
class CAesKeyIVBlob {
 public:
  CAesKeyIVBlob(const boost::shared_ptr<wiping_array_t>& key, const boost::shared_ptr<wiping_array_t>& iv);

  boost::shared_ptr<wiping_array_t> GetKey() const;
  boost::shared_ptr<wiping_array_t> GetIV() const;
  // The first byte, or null when there is no array or it is empty.
  const char* GetKeyData() const;
  const char* GetIVData() const;

  boost::shared_ptr<wiping_array_t> Serialize() const;
  // K and V are refused when they pass the bytes left in the blob, before anything of their size is
  // allocated ("Failed to retrieve value from the binary stream: received less bytes (<left>) than
  // expected (<K or V>)."); bytes after the IV are ignored. Failures carry the trace entry "Failed to
  // deserialize AES key/IV blob, specified data size: '<blob size>'.". An empty pointer reads as an
  // empty blob.
  static boost::shared_ptr<CAesKeyIVBlob> Deserialize(const boost::shared_ptr<wiping_array_t>& blob);

 private:
  boost::shared_ptr<wiping_array_t> m_key;
  boost::shared_ptr<wiping_array_t> m_iv;
};

}  // namespace crypto
