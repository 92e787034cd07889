// The process context and the workload counters on the road of every file operation.
// CCommonLibCtx::Instance() plus CheckFilesAccess, on 1 and 8 threads, against open and close of a
// cached file: the goal is at most a tenth of the open/close on one thread, and no allocation.
// CWorkloadCounters BeginRead/EndRead(4096) against a bare 4 KiB read of a cached file: at most as
// long as the read. The "allocs" counter is heap allocations per call.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "allocation_counter.h"
#include "options/common_lib_ctx.h"
#include "workload/workload_counters.h"

namespace {

std::string g_file;

void make_file() {
  if (!g_file.empty()) return;
  char name[] = "/tmp/oskel-ctx-bench-XXXXXX";
  const int fd = mkstemp(name);
  const std::string block(4096, 'x');
  if (fd < 0 || write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::abort();
  close(fd);
  g_file = name;
}

void count_allocations(benchmark::State& state, uint64_t before) {
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocation_count() - before),
                                                benchmark::Counter::kAvgIterations);
}

void InstanceAndCheckFilesAccess(benchmark::State& state) {
  const util::str_t path(std::string("/var/tmp/some/file"));
  CCommonLibCtx::Instance();
  const uint64_t before = allocation_count();
  for (auto _ : state) CCommonLibCtx::Instance()->CheckFilesAccess(path);
  if (state.thread_index() == 0) count_allocations(state, before);
}

void OpenAndCloseOfACachedFile(benchmark::State& state) {
  make_file();
  for (auto _ : state) {
    const int fd = open(g_file.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(fd);
    close(fd);
  }
}

void BeginReadEndRead(benchmark::State& state) {
  workload::CWorkloadCounters& counters = workload::CWorkloadCounters::Instance();
  const uint64_t before = allocation_count();
  for (auto _ : state) {
    counters.BeginRead();
    counters.EndRead(4096);
  }
  count_allocations(state, before);
}

void Read4KiB(benchmark::State& state) {
  make_file();
  const int fd = open(g_file.c_str(), O_RDONLY);
  char buffer[4096];
  for (auto _ : state) {
    benchmark::DoNotOptimize(pread(fd, buffer, sizeof buffer, 0));
    benchmark::ClobberMemory();
  }
  close(fd);
}

}  // namespace

BENCHMARK(InstanceAndCheckFilesAccess)->Threads(1)->Threads(8);
BENCHMARK(OpenAndCloseOfACachedFile);
BENCHMARK(BeginReadEndRead);
BENCHMARK(Read4KiB);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (!g_file.empty()) unlink(g_file.c_str());
  return 0;
}
