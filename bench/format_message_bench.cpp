// The typed message formatter with a text, an int and a double against fmt::format with the same
// arguments.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

#include "text/format_message.h"

namespace {

const std::string kPath = "/var/opt/oskel/data/volume.bin";
const int kBlocks = 1234;
const double kRatio = 0.8125;

void format_message_ours(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        util::format_message("Copied [%1]: %2 blocks, %3 of the store.", kPath, kBlocks, kRatio));
  }
}

void format_message_peer(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(fmt::format("Copied [{}]: {} blocks, {} of the store.", kPath, kBlocks, kRatio));
  }
}

BENCHMARK(format_message_ours)->Name("format_message/ours");
BENCHMARK(format_message_peer)->Name("format_message/peer");

}  // namespace

BENCHMARK_MAIN();
