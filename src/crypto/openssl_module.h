#pragma once

#include <openssl/evp.h>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/byte_array.h"
#include "base/sec_allocator.h"

namespace io {
namespace block {
class CPooledBuf;
}  // namespace block
}  // namespace io

namespace crypto {
namespace openssl {

// The process-wide wrapper of OpenSSL 3's providers on the default library context, and the digest,
// signature and MAC operations of the library. Providers loaded and the FIPS property set here stay
// so until the process ends. The mode operations run from one thread before other threads use
// OpenSSL; the digest operations keep no state and may run on any thread.
class COpenSslModule {
 public:
  using bytes_t = cnt::array_t<char>;
  using secure_bytes_t = cnt::array_t<char, crypto::sec_allocator_t<char>>;
  using bytes_ptr_t = boost::shared_ptr<bytes_t>;

  // Made on first use, which leaves FIPS mode and loads the "default" provider; a failure reaches
  // the caller and the next call tries again.
  static boost::shared_ptr<COpenSslModule> Instance();
  ~COpenSslModule();
  COpenSslModule(const COpenSslModule&) = delete;
  COpenSslModule& operator=(const COpenSslModule&) = delete;

  // Leaves FIPS mode when it is on (logging "Entering DEFAULT mode") and loads "default" once.
  void EnterDefaultMode();
  // Loads the "legacy" provider once: from `provider_dir`, or when it is empty from beside the
  // running binary, then from the system's "/usr/lib/oskel/", else by its bare name (OpenSSL's own
  // search). A relative directory is refused.
  void EnterLegacyMode(const std::string& provider_dir);
  // Sets the provider search path (where "fips.so" must exist) and loads the provider configuration
  // once, then requires the "fips" provider to be available. Empty arguments select the running
  // binary's directory and its "openssl.cnf"; relative paths are refused.
  void RegisterCryptoProvider(const std::string& provider_dir, const std::string& provider_config);
  // Switches the default properties to FIPS mode; needs the "fips" provider.
  void EnterFipsMode();

  // Throws COpenSslExc "'<text>' (<errors>)": the calling thread's queued OpenSSL errors, one line
  // each, or "Unknown error" when none is queued. The queue is empty afterwards.
  [[noreturn]] void ThrowOpenSslExc(const char* text) const;
  // ThrowOpenSslExc(text) when `result` is 0 or negative.
  void CheckOpenSslResult(int result, const char* text) const;

  // "<dir>/<name>" with ".so" added unless it ends so in any case; an empty directory gives the bare
  // name.
  static std::string MakeProviderModulePath(const std::string& dir, const std::string& name);
  static std::string GetDefaultLegacyProviderPath();
  // The running binary's directory.
  static std::string GetDefaultFipsProviderDir();
  // "openssl.cnf" in the running binary's directory.
  static std::string GetDefaultProviderConfigPath();

  // MD5 (16 bytes) and SHA-256 of the data followed by the salt (32 bytes), both with non-FIPS
  // implementations ("fips=no") whatever mode is entered.
  bytes_ptr_t CalcMd5(const bytes_t& data) const;
  bytes_ptr_t CalcMd5(const secure_bytes_t& data) const;
  bytes_ptr_t CalcMd5(const io::block::CPooledBuf& data) const;
  bytes_ptr_t CalcSaltedSha256(const bytes_t& data, const bytes_t& salt) const;
  bytes_ptr_t CalcSaltedSha256(const secure_bytes_t& data, const secure_bytes_t& salt) const;
  bytes_ptr_t CalcSaltedSha256(const io::block::CPooledBuf& data, const io::block::CPooledBuf& salt) const;

  // SHA-256 signatures with the caller's key ("fips=no"). A signature that does not match verifies
  // as false; a null key throws exc::runtime_exc_t.
  bool VerifySha256Signature(const bytes_t& data, const bytes_t& signature, EVP_PKEY* key) const;
  bool VerifySha256Signature(const secure_bytes_t& data, const bytes_t& signature, EVP_PKEY* key) const;
  bool VerifySha256Signature(const void* data, size_t size, const bytes_t& signature, EVP_PKEY* key) const;
  bytes_t SignSha256(const bytes_t& data, EVP_PKEY* key) const;
  bytes_t SignSha256(const secure_bytes_t& data, EVP_PKEY* key) const;
  bytes_t SignSha256(const void* data, size_t size, EVP_PKEY* key) const;

  // HMAC-SHA-256 (32 bytes) with the default properties; a failure, or a key longer than INT_MAX
  // bytes, throws COpenSslExc "Failed to calculate HMAC-SHA256".
  bytes_ptr_t CalcHmacSha256(const bytes_t& key, const bytes_t& data) const;
  bytes_ptr_t CalcHmacSha256(const secure_bytes_t& key, const secure_bytes_t& data) const;

 private:
  COpenSslModule();

  bytes_ptr_t Digest(const char* algorithm, const void* data, size_t size, const void* salt,
                     size_t salt_size) const;
  bool Verify(const void* data, size_t size, const bytes_t& signature, EVP_PKEY* key) const;
  bytes_t Sign(const void* data, size_t size, EVP_PKEY* key) const;
  bytes_ptr_t Hmac(const void* key, size_t key_size, const void* data, size_t size) const;

  uint32_t m_flags;
  // The providers this module loaded, released when it ends with the process: OpenSSL's own cleanup
  // at exit frees only what the library context holds, not a loaded provider's handle.
  OSSL_PROVIDER* m_defaultProvider;
  OSSL_PROVIDER* m_legacyProvider;
};

}  // namespace openssl
}  // namespace crypto
