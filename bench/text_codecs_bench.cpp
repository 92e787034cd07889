// CRC-32 against zlib's crc32 at 64 bytes and 1 MiB, and base64 of 1 MiB against OpenSSL's
// EVP_EncodeBlock and EVP_DecodeBlock.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/base64.h"
#include "text/crc32.h"

namespace {

// Equal to 1 << 20. The crc32 benches pass it as a benchmark argument, and the base64 benches use
// it directly as their input size and bytes-processed count.
const std::size_t kMebibyte = 1048576;

std::vector<unsigned char> random_bytes(std::size_t size) {
  // Seed 42 gives every run and both sides of each pair the same bytes. Each 32-bit draw is cut to
  // its low 8 bits by the cast below.
  std::mt19937 random(42);
  std::vector<unsigned char> bytes(size);
  for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random());
  return bytes;
}

void crc32_ours(benchmark::State& state) {
  // The input is built before the timed loop, so generating it is not measured.
  const std::vector<unsigned char> data = random_bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(util::crc32(data.data(), data.size()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void crc32_peer(benchmark::State& state) {
  const std::vector<unsigned char> data = random_bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The inner call with Z_NULL returns zlib's starting CRC value, which the outer call continues
    // from. The cast to uInt holds for both sizes used, 64 and 1 MiB.
    benchmark::DoNotOptimize(::crc32(::crc32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(data.size())));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void base64_encode_ours(benchmark::State& state) {
  const std::vector<unsigned char> data = random_bytes(kMebibyte);
  for (auto _ : state) benchmark::DoNotOptimize(util::base64_encode(data.data(), data.size()));
  // Counts input bytes, not encoded characters, so the ours and peer throughputs measure the same
  // quantity.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMebibyte));
}

void base64_encode_peer(benchmark::State& state) {
  const std::vector<unsigned char> data = random_bytes(kMebibyte);
  for (auto _ : state) {
    // The same result as ours: a string of exactly the text.
    std::string text((data.size() + 2) / 3 * 4 + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(),
                                       static_cast<int>(data.size()));
    // The returned length excludes the NUL, so resizing to it leaves exactly the encoded text.
    text.resize(static_cast<std::size_t>(length));
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMebibyte));
}

void base64_decode_ours(benchmark::State& state) {
  const std::vector<unsigned char> data = random_bytes(kMebibyte);
  // The text is encoded once outside the loop by our encoder, so both decoders read identical
  // input.
  const std::string text = util::base64_encode(data.data(), data.size());
  for (auto _ : state) benchmark::DoNotOptimize(util::base64_decode(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMebibyte));
}

void base64_decode_peer(benchmark::State& state) {
  const std::vector<unsigned char> data = random_bytes(kMebibyte);
  const std::string text = util::base64_encode(data.data(), data.size());
  for (auto _ : state) {
    // Sized for whole groups. 1398104 / 4 * 3 = 1048578, two more than the data, because 1048576
    // mod 3 = 1 leaves a last group of one byte and two "=".
    std::vector<unsigned char> bytes(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    // EVP_DecodeBlock counts the padding as bytes; the real length drops one per "=".
    std::size_t size = static_cast<std::size_t>(length);
    // Walks back from the end while the character is "=". Here it steps twice, taking 1048578 down
    // to 1048576.
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;
    bytes.resize(size);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMebibyte));
}

// The two crc32 entries differ only in the "ours" or "peer" part of the name and share the same
// arguments, so their results line up side by side.
BENCHMARK(crc32_ours)->Name("crc32/ours")->ArgName("bytes")->Arg(64)->Arg(kMebibyte);
BENCHMARK(crc32_peer)->Name("crc32/peer")->ArgName("bytes")->Arg(64)->Arg(kMebibyte);
// No Arg is given, so each base64 bench runs once per repetition on its fixed 1 MiB input and
// reports microseconds.
BENCHMARK(base64_encode_ours)->Name("base64_encode_1MiB/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(base64_encode_peer)->Name("base64_encode_1MiB/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(base64_decode_ours)->Name("base64_decode_1MiB/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(base64_decode_peer)->Name("base64_decode_1MiB/peer")->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
