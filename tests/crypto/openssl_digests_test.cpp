/*
 * Checks the OpenSSL module's digest, HMAC and signature calls against published answers and
 * freshly generated keys. Each digest input goes through every container overload: plain bytes,
 * secure bytes and, where one is offered, a pooled buffer. All of them must print the same hex.
 * RSA and EC keys are generated per test for signing and verifying. The test that turns on the
 * FIPS property runs in a forked child, because that property is process-wide.
 */
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <boost/make_shared.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crypto/openssl_exc.h"
#include "crypto/openssl_module.h"
#include "io/bufs_pool.h"
#include "io/pooled_buf.h"
#include "openssl_test_support.h"
#include "support/log_lines.h"
#include "support/run_in_child.h"

namespace {

using crypto::openssl::COpenSslExc;
using crypto::openssl::COpenSslModule;
using bytes_t = COpenSslModule::bytes_t;
using secure_bytes_t = COpenSslModule::secure_bytes_t;

// Produces lower-case hex, two digits per byte with the high nibble first, so 0xAB gives "ab". The
// cast to unsigned char stops the shift from spreading the sign of bytes above 0x7F.
std::string hex(const bytes_t& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    text += kDigits[(static_cast<unsigned char>(c) >> 4) & 0xF];
    text += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return text;
}

bytes_t bytes(const std::string& text) { return bytes_t(text.begin(), text.end()); }
secure_bytes_t secure(const std::string& text) { return secure_bytes_t(text.begin(), text.end()); }
// Copies the text into a new pooled buffer of the same size, and each buffer gets its own pool.
io::block::CPooledBuf pooled(const std::string& text) {
  io::block::CPooledBuf buffer(text.size(), boost::make_shared<io::block::bufs_pool_t>());
  // The copy is skipped for empty text, where the buffer has no bytes to fill.
  if (!text.empty()) std::memcpy(buffer.data(), text.data(), text.size());
  return buffer;
}

// One answer through every container overload.
std::vector<std::string> md5_of(const COpenSslModule& module, const std::string& data) {
  // The order is plain bytes, secure bytes, then pooled buffer, and the test expects three equal
  // strings.
  return {hex(*module.CalcMd5(bytes(data))), hex(*module.CalcMd5(secure(data))),
          hex(*module.CalcMd5(pooled(data)))};
}

std::vector<std::string> salted_sha256_of(const COpenSslModule& module, const std::string& data,
                                          const std::string& salt) {
  return {hex(*module.CalcSaltedSha256(bytes(data), bytes(salt))),
          hex(*module.CalcSaltedSha256(secure(data), secure(salt))),
          hex(*module.CalcSaltedSha256(pooled(data), pooled(salt)))};
}

std::vector<std::string> hmac_of(const COpenSslModule& module, const std::string& key,
                                 const std::string& data) {
  // HMAC is checked through two overloads only, so its expected vector has two entries.
  return {hex(*module.CalcHmacSha256(bytes(key), bytes(data))),
          hex(*module.CalcHmacSha256(secure(key), secure(data)))};
}

struct md5_case_t {
  std::string data;
  std::string digest;
};
const md5_case_t kMd5Cases[] = {
    // RFC 1321, appendix A.5.
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

struct sha_case_t {
  std::string data;
  std::string salt;
  std::string digest;
};
// The last two cases show that the salt is appended to the data. Splitting the two-block message
// between data and salt gives the same digest as the unsplit message, and so does moving "abc"
// wholly into the salt.
const sha_case_t kSaltedSha256Cases[] = {
    // FIPS 180-2 messages; the salt is hashed after the data.
    {"", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdbcdecdefdefgefghfghighijhijk", "ijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
};

struct hmac_case_t {
  std::string key;
  std::string data;
  std::string mac;
};
std::vector<hmac_case_t> hmac_cases() {
  std::string key4;
  // This is the key of RFC 4231 case 4: the 25 bytes 1 through 25 in order.
  for (char c = 1; c <= 25; ++c) key4 += c;
  // RFC 4231 test cases 1-4, 6 and 7 (case 5 truncates its output).
  return {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {key4, std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
       "to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
      // An empty key is a valid key (as `openssl dgst -sha256 -hmac ""` prints).
      {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
      {"", "abc", "fd7adb152c05ef80dccf50a1fa4c05d5a3ec6da95575fc312ae7c5d091836351"},
  };
}

TEST(OpenSslDigests, KnownAnswersThroughEveryContainer) {
  const auto module = COpenSslModule::Instance();
  for (const md5_case_t& c : kMd5Cases) {
    // Three identical digests are expected, and the streamed text names the failing input.
    EXPECT_EQ(std::vector<std::string>(3, c.digest), md5_of(*module, c.data)) << "MD5 of " << c.data;
  }
  for (const sha_case_t& c : kSaltedSha256Cases) {
    EXPECT_EQ(std::vector<std::string>(3, c.digest), salted_sha256_of(*module, c.data, c.salt))
        << "SHA-256 of " << c.data << " + " << c.salt;
  }
  const std::vector<hmac_case_t> hmacs = hmac_cases();
  // An index loop is used so that a failure can name its case number.
  for (size_t i = 0; i < hmacs.size(); ++i) {
    EXPECT_EQ(std::vector<std::string>(2, hmacs[i].mac), hmac_of(*module, hmacs[i].key, hmacs[i].data))
        << "HMAC case " << i;
  }
}

using pkey_ptr_t = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

TEST(OpenSslDigests, RsaSignaturesVerifyUntilTheDataChanges) {
  const auto module = COpenSslModule::Instance();
  // A 2048-bit RSA key, so each signature is 256 bytes.
  pkey_ptr_t key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048}), &EVP_PKEY_free);
  ASSERT_TRUE(key);
  const bytes_t data = bytes("data to be signed");
  const bytes_t signature = module->SignSha256(data, key.get());
  EXPECT_EQ(256u, signature.size());
  EXPECT_TRUE(module->VerifySha256Signature(data, signature, key.get()));
  // The same data sent through the secure-bytes and the pointer-and-size overloads must verify
  // against one signature.
  EXPECT_TRUE(module->VerifySha256Signature(secure("data to be signed"), signature, key.get()));
  EXPECT_TRUE(module->VerifySha256Signature(data.data(), data.size(), signature, key.get()));
  EXPECT_EQ(256u, module->SignSha256(secure("data to be signed"), key.get()).size());
  bytes_t changed = data;
  changed[0] ^= 1;
  // Clears earlier errors so that the peek below sees only what the failed verification left
  // behind.
  ERR_clear_error();
  EXPECT_FALSE(module->VerifySha256Signature(changed, signature, key.get()));
  // A mismatch is no failure: it leaves nothing in the thread's error queue for a later exception.
  EXPECT_EQ(0ul, ERR_peek_error());
}

// ECDSA signatures are DER-encoded and their length varies between signatures, so the vector must
// be exactly as long as what was written, not padded to the largest size.
TEST(OpenSslDigests, EcSignaturesKeepExactlyTheirDerLength) {
  const auto module = COpenSslModule::Instance();
  pkey_ptr_t key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
  ASSERT_TRUE(key);
  const std::string text = "data to be signed";
  // Forty rounds make it likely that some shorter signatures turn up.
  for (int round = 0; round < 40; ++round) {
    const bytes_t signature = module->SignSha256(text.data(), text.size(), key.get());
    ASSERT_GE(signature.size(), 2u);
    EXPECT_EQ(0x30, static_cast<unsigned char>(signature[0])) << round;
    // The byte after the SEQUENCE tag 0x30 is the content length, so it must equal the size minus
    // two; a P-256 signature is short enough for that one-byte length form.
    EXPECT_EQ(signature.size() - 2, static_cast<unsigned char>(signature[1])) << round;
    EXPECT_TRUE(module->VerifySha256Signature(bytes(text), signature, key.get())) << round;
  }
}

TEST(OpenSslDigests, NullKeysAreRefused) {
  const auto module = COpenSslModule::Instance();
  const bytes_t data = bytes("x");
  // Null keys get the module's own plain messages, with no OpenSSL error text attached.
  EXPECT_EQ("Signature key cannot be null",
            child_checks_t::failure_of([&] { module->SignSha256(data, nullptr); }));
  EXPECT_EQ("Verification key cannot be null",
            child_checks_t::failure_of([&] { module->VerifySha256Signature(data, bytes("sig"), nullptr); }));
}

// With the FIPS property on and no FIPS provider loaded, MD5 and SHA-256 still return their usual
// answers, while HMAC fails as unsupported.
TEST(OpenSslDigests, FipsPropertyLeavesTheDigestsAndStopsHmac) {
  EXPECT_EQ(
      "", test_child::run_in_child([] {
        child_checks_t checks;
        const auto module = COpenSslModule::Instance();
        EVP_default_properties_enable_fips(nullptr, 1);
        // Reuses the published answers for "abc" from the tables above.
        checks.eq(kMd5Cases[2].digest, hex(*module->CalcMd5(bytes("abc"))), "MD5");
        checks.eq(kSaltedSha256Cases[1].digest, hex(*module->CalcSaltedSha256(bytes("abc"), bytes(""))),
                  "SHA-256");
        try {
          module->CalcHmacSha256(bytes("Jefe"), bytes("what do ya want for nothing?"));
          checks.is_true(false, "HMAC did not throw");
        } catch (const COpenSslExc& e) {
          // Only the start of the message is compared, because further error lines may follow it.
          const std::string head =
              "'Failed to calculate HMAC-SHA256' (error:0308010C:digital envelope routines::unsupported)";
          checks.eq(head, std::string(e.what()).substr(0, head.size()), "HMAC failure");
        }
        log_lines_t lines;
        // The property is already on here, so entering FIPS mode must write no log line.
        module->EnterFipsMode();
        checks.eq(0u, lines.With("").size(), "EnterFipsMode lines");
        return checks.failures();
      }));
}

}  // namespace
