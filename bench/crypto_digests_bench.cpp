// The module's digests against the same EVP calls with the digest fetched once, at 64 B, 1 KiB and
// 1 MiB. Expected: at most 1.1 times the plain calls at 1 MiB and twice at 64 B.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

#include "crypto/openssl_module.h"

namespace {

using crypto::openssl::COpenSslModule;

// The data is range(0) bytes of 'x', one of the three sizes in OSKEL_DIGEST_SIZES.
COpenSslModule::bytes_t input(benchmark::State& state) {
  return COpenSslModule::bytes_t(static_cast<size_t>(state.range(0)), 'x');
}

void plain_digest(benchmark::State& state, const char* name) {
  const COpenSslModule::bytes_t data = input(state);
  // The digest is fetched once, outside the timed loop, with the "fips=no" property query; each
  // iteration then times only the context's creation, init, update, final and free.
  EVP_MD* md = EVP_MD_fetch(nullptr, name, "fips=no");
  unsigned char out[EVP_MAX_MD_SIZE];
  for (auto _ : state) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, md, nullptr);
    EVP_DigestUpdate(context, data.data(), data.size());
    // The digest length is not wanted, so nullptr is passed for it.
    EVP_DigestFinal_ex(context, out, nullptr);
    EVP_MD_CTX_free(context);
    benchmark::DoNotOptimize(out);
  }
  // This releases the digest fetched above.
  EVP_MD_free(md);
  // Bytes processed are iterations times the input size, so throughput is comparable across the
  // three sizes.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void PlainMd5(benchmark::State& state) { plain_digest(state, "MD5"); }
void PlainSha256(benchmark::State& state) { plain_digest(state, "SHA256"); }

void PlainHmacSha256(benchmark::State& state) {
  const COpenSslModule::bytes_t data = input(state);
  const std::string key(32, 'k');
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    // A one-shot HMAC with the built-in SHA-256 and a 32-byte key of 'k', the same key the module
    // case uses.
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void ModuleMd5(benchmark::State& state) {
  const auto module = COpenSslModule::Instance();
  const COpenSslModule::bytes_t data = input(state);
  for (auto _ : state) benchmark::DoNotOptimize(module->CalcMd5(data));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void ModuleSaltedSha256(benchmark::State& state) {
  const auto module = COpenSslModule::Instance();
  const COpenSslModule::bytes_t data = input(state);
  // The salt is empty, so the case compares with PlainSha256 over the same data.
  const COpenSslModule::bytes_t no_salt;
  for (auto _ : state) benchmark::DoNotOptimize(module->CalcSaltedSha256(data, no_salt));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void ModuleHmacSha256(benchmark::State& state) {
  const auto module = COpenSslModule::Instance();
  const COpenSslModule::bytes_t data = input(state);
  const COpenSslModule::bytes_t key(32, 'k');
  for (auto _ : state) benchmark::DoNotOptimize(module->CalcHmacSha256(key, data));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Appended to each registration, the macro runs every case at 64 B, 1 KiB and 1 MiB.
#define OSKEL_DIGEST_SIZES ->Arg(64)->Arg(1024)->Arg(1048576)
BENCHMARK(PlainMd5) OSKEL_DIGEST_SIZES;
BENCHMARK(ModuleMd5) OSKEL_DIGEST_SIZES;
BENCHMARK(PlainSha256) OSKEL_DIGEST_SIZES;
BENCHMARK(ModuleSaltedSha256) OSKEL_DIGEST_SIZES;
BENCHMARK(PlainHmacSha256) OSKEL_DIGEST_SIZES;
BENCHMARK(ModuleHmacSha256) OSKEL_DIGEST_SIZES;

}  // namespace

BENCHMARK_MAIN();
