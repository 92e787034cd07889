// The wipe that every wiping buffer runs on release, against plain memset, on 4 KiB and 1 MiB.
// Expected: at most 1.5 times memset.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/secure_zero_memory.h"

namespace {

void Memset(benchmark::State& state) {
  std::vector<char> buffer(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    std::memset(buffer.data(), 0, buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void SecureZeroMemory(benchmark::State& state) {
  std::vector<char> buffer(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    posix::secure_zero_memory(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(Memset)->Arg(4096)->Arg(1 << 20);
BENCHMARK(SecureZeroMemory)->Arg(4096)->Arg(1 << 20);

BENCHMARK_MAIN();
