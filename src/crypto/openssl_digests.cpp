// The digest, signature and MAC operations of COpenSslModule.
#include <openssl/err.h>
#include <openssl/hmac.h>

#include <climits>
#include <memory>
#include <mutex>

#include "crypto/openssl_module.h"
#include "exc/runtime_exc.h"
#include "io/pooled_buf.h"

namespace crypto {
namespace openssl {

namespace {

// The property query given to every fetch and every sign or verify init in this file, so those use
// non-FIPS implementations even after EnterFipsMode has set the FIPS default property.
const char kNonFips[] = "fips=no";

using md_ctx_ptr_t = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Wraps a fresh context so it is freed on every exit path, including the throws from
// CheckOpenSslResult and ThrowOpenSslExc; it holds null when allocation fails.
md_ctx_ptr_t new_md_ctx() { return md_ctx_ptr_t(EVP_MD_CTX_new(), &EVP_MD_CTX_free); }

// A digest fetched once for the process: fetching costs more than hashing a short input. A failed
// fetch is not kept, so the next call asks again. The fetched object lives until the process ends.
class fetched_digest_t {
 public:
  explicit fetched_digest_t(const char* name) : m_name(name) {}
  // The mutex makes the check and the fetch one step, so concurrent first callers fetch only once
  // and none reads a half-written pointer. A null result is returned as it is, and the next call
  // fetches again.
  const EVP_MD* get() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_md == nullptr) m_md = EVP_MD_fetch(nullptr, m_name, kNonFips);
    return m_md;
  }

 private:
  const char* m_name;
  std::mutex m_mutex;
  EVP_MD* m_md = nullptr;
};

// Any name other than "MD5" gives SHA-256. The two statics are built on the first call, which the
// language makes thread-safe.
const EVP_MD* fetch_digest(const char* name) {
  static fetched_digest_t md5("MD5");
  static fetched_digest_t sha256("SHA256");
  return std::string(name) == "MD5" ? md5.get() : sha256.get();
}

// The failure texts and output length for one digest. The MD5 entry reuses one update text for
// data and salt, while the SHA-256 entry tells them apart.
struct digest_texts_t {
  const char* init;
  const char* update_data;
  const char* update_salt;
  const char* final;
  unsigned size;
};

const digest_texts_t kMd5Texts = {"Can't init MD5 context.", "Can't update MD5 context.",
                                  "Can't update MD5 context.", "Can't final MD5 context.", 16};
const digest_texts_t kSha256Texts = {"Can't init SHA256 context.", "Can't update data SHA256 context.",
                                     "Can't update salt SHA256 context.", "Can't final SHA256 context.", 32};

const void* bytes_of(const io::block::CPooledBuf& buffer) { return buffer.data(); }

}  // namespace

// Hashes the data, then the salt when salt_size is not zero, in one context, so the result is the
// hash of their concatenation: data "ab" with salt "c" hashes as "abc". Any algorithm text but
// "MD5" takes the SHA-256 texts and a 32-byte buffer, which matches fetch_digest's choice.
COpenSslModule::bytes_ptr_t COpenSslModule::Digest(const char* algorithm, const void* data, size_t size,
                                                   const void* salt, size_t salt_size) const {
  const digest_texts_t& texts = std::string(algorithm) == "MD5" ? kMd5Texts : kSha256Texts;
  // A failed fetch raises nothing of its own: the init below fails with OpenSSL's reason.
  const EVP_MD* md = fetch_digest(algorithm);
  md_ctx_ptr_t context = new_md_ctx();
  CheckOpenSslResult(EVP_DigestInit_ex(context.get(), md, nullptr), texts.init);
  // An empty input passes a null pointer, so an empty array's data() is never handed on; an update
  // of zero bytes still succeeds.
  CheckOpenSslResult(EVP_DigestUpdate(context.get(), size != 0 ? data : nullptr, size), texts.update_data);
  if (salt_size != 0) CheckOpenSslResult(EVP_DigestUpdate(context.get(), salt, salt_size), texts.update_salt);
  // Sized from the table, not from the context; for these two digests the final call writes
  // exactly that many bytes.
  bytes_ptr_t result(new bytes_t(texts.size, 0));
  CheckOpenSslResult(
      EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char*>(result->data()), nullptr),
      texts.final);
  return result;
}

// Each overload passes the bytes' pointer and size unchanged with no salt, so equal bytes give the
// same digest whichever container holds them.
COpenSslModule::bytes_ptr_t COpenSslModule::CalcMd5(const bytes_t& data) const {
  return Digest("MD5", data.data(), data.size(), nullptr, 0);
}

COpenSslModule::bytes_ptr_t COpenSslModule::CalcMd5(const secure_bytes_t& data) const {
  return Digest("MD5", data.data(), data.size(), nullptr, 0);
}

COpenSslModule::bytes_ptr_t COpenSslModule::CalcMd5(const io::block::CPooledBuf& data) const {
  return Digest("MD5", bytes_of(data), data.size(), nullptr, 0);
}

COpenSslModule::bytes_ptr_t COpenSslModule::CalcSaltedSha256(const bytes_t& data, const bytes_t& salt) const {
  return Digest("SHA256", data.data(), data.size(), salt.data(), salt.size());
}

COpenSslModule::bytes_ptr_t COpenSslModule::CalcSaltedSha256(const secure_bytes_t& data,
                                                             const secure_bytes_t& salt) const {
  return Digest("SHA256", data.data(), data.size(), salt.data(), salt.size());
}

COpenSslModule::bytes_ptr_t COpenSslModule::CalcSaltedSha256(const io::block::CPooledBuf& data,
                                                             const io::block::CPooledBuf& salt) const {
  return Digest("SHA256", bytes_of(data), data.size(), bytes_of(salt), salt.size());
}

// The context is made before the key is checked, so on a null key the unique_ptr still frees it.
// The digest is SHA-256 under the "fips=no" query, with the scheme of the key's own type.
bool COpenSslModule::Verify(const void* data, size_t size, const bytes_t& signature, EVP_PKEY* key) const {
  md_ctx_ptr_t context = new_md_ctx();
  if (!context) ThrowOpenSslExc("Failed to create verification context");
  if (key == nullptr) throw exc::runtime_exc_t("Verification key cannot be null");
  if (EVP_DigestVerifyInit_ex(context.get(), nullptr, "SHA256", nullptr, kNonFips, key, nullptr) < 1) {
    ThrowOpenSslExc("Failed to initialize verification context");
  }
  if (EVP_DigestVerifyUpdate(context.get(), data, size) < 1) ThrowOpenSslExc("Failed to verify update");
  // A signature that does not match queues OpenSSL errors although it is no failure here; they are
  // dropped so that a later failure on this thread does not report them as its reason.
  ERR_set_mark();
  const int verified = EVP_DigestVerifyFinal(
      context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size());
  // A negative result is an error, not a mismatch: only the mark is removed, and the errors queued
  // after it stay for ThrowOpenSslExc to report.
  if (verified < 0) {
    ERR_clear_last_mark();
    ThrowOpenSslExc("Signature verification error");
  }
  // Drops whatever the final call queued after the mark, for a match (1) and a mismatch (0) alike.
  ERR_pop_to_mark();
  return verified == 1;
}

// The three overloads differ only in how the caller's bytes are given; all go through Verify.
bool COpenSslModule::VerifySha256Signature(const bytes_t& data, const bytes_t& signature,
                                           EVP_PKEY* key) const {
  return Verify(data.data(), data.size(), signature, key);
}

bool COpenSslModule::VerifySha256Signature(const secure_bytes_t& data, const bytes_t& signature,
                                           EVP_PKEY* key) const {
  return Verify(data.data(), data.size(), signature, key);
}

bool COpenSslModule::VerifySha256Signature(const void* data, size_t size, const bytes_t& signature,
                                           EVP_PKEY* key) const {
  return Verify(data, size, signature, key);
}

// Set up in the same order as Verify. The final step is called twice: first with a null buffer to
// learn the size, then to write the signature.
COpenSslModule::bytes_t COpenSslModule::Sign(const void* data, size_t size, EVP_PKEY* key) const {
  md_ctx_ptr_t context = new_md_ctx();
  if (!context) ThrowOpenSslExc("Failed to create signature context");
  if (key == nullptr) throw exc::runtime_exc_t("Signature key cannot be null");
  if (EVP_DigestSignInit_ex(context.get(), nullptr, "SHA256", nullptr, kNonFips, key, nullptr) < 1) {
    ThrowOpenSslExc("Failed to initialize signature context");
  }
  if (EVP_DigestSignUpdate(context.get(), data, size) < 1) ThrowOpenSslExc("Failed to update signature");
  size_t length = 0;
  if (EVP_DigestSignFinal(context.get(), nullptr, &length) < 1)
    ThrowOpenSslExc("Failed to get signature size");
  bytes_t signature(length, 0);
  if (EVP_DigestSignFinal(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length) < 1) {
    ThrowOpenSslExc("Failed to finalize signature");
  }
  // The first call gives the largest size; an EC signature (DER) is often shorter, and trailing
  // zero bytes would make it fail verification.
  signature.resize(length);
  return signature;
}

// Thin overloads over Sign; each returns the signature by value, already trimmed to its length.
COpenSslModule::bytes_t COpenSslModule::SignSha256(const bytes_t& data, EVP_PKEY* key) const {
  return Sign(data.data(), data.size(), key);
}

COpenSslModule::bytes_t COpenSslModule::SignSha256(const secure_bytes_t& data, EVP_PKEY* key) const {
  return Sign(data.data(), data.size(), key);
}

COpenSslModule::bytes_t COpenSslModule::SignSha256(const void* data, size_t size, EVP_PKEY* key) const {
  return Sign(data, size, key);
}

COpenSslModule::bytes_ptr_t COpenSslModule::Hmac(const void* key, size_t key_size, const void* data,
                                                 size_t size) const {
  const char kFailed[] = "Failed to calculate HMAC-SHA256";
  // HMAC takes the key length as an int: a longer key is refused, never cut.
  if (key_size > static_cast<size_t>(INT_MAX)) ThrowOpenSslExc(kFailed);
  // An empty key is a valid HMAC key, but OpenSSL 3 refuses the null pointer an empty array gives.
  static const unsigned char kEmptyKey = 0;
  if (key_size == 0) key = &kEmptyKey;
  // 32 bytes fits SHA-256's output, and the resize keeps the result exactly as long as HMAC
  // reports.
  bytes_ptr_t result(new bytes_t(32, 0));
  unsigned int length = 0;
  // Unlike the other operations here, this passes no "fips=no" query: EVP_sha256() follows the
  // default properties, so the result follows whichever mode has been entered.
  if (HMAC(EVP_sha256(), key, static_cast<int>(key_size), static_cast<const unsigned char*>(data), size,
           reinterpret_cast<unsigned char*>(result->data()), &length) == nullptr) {
    ThrowOpenSslExc(kFailed);
  }
  result->resize(length);
  return result;
}

// Both overloads pass pointers and sizes straight to Hmac, so an empty key of either type reaches
// the empty-key substitute above.
COpenSslModule::bytes_ptr_t COpenSslModule::CalcHmacSha256(const bytes_t& key, const bytes_t& data) const {
  return Hmac(key.data(), key.size(), data.data(), data.size());
}

COpenSslModule::bytes_ptr_t COpenSslModule::CalcHmacSha256(const secure_bytes_t& key,
                                                           const secure_bytes_t& data) const {
  return Hmac(key.data(), key.size(), data.data(), data.size());
}

}  // namespace openssl
}  // namespace crypto
