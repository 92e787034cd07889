// The performance event API. Log off: perf::IsEventEnabled and perf::WriteEvent(id, a, b) for an event
// that is not enabled, against one relaxed atomic load; the goal is a few nanoseconds a call and no
// allocation. Log on: perf::WriteEvent(id, int, unsigned long, int) into a started writer, against
// reading CLOCK_MONOTONIC and copying the same 39 bytes under a mutex; the fixed-argument members must
// not allocate. The "allocs" counter is heap allocations per call (a flush opens the file and
// allocates, which shows as a tiny fraction).
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "allocation_counter.h"
#include "perf/perf_events.h"
#include "perflog/perf_facade.h"

namespace {

const int kOnId = 0x3F01;
const int kOffId = 0x3E01;

void count_allocations(benchmark::State& state, uint64_t before) {
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocation_count() - before),
                                                benchmark::Counter::kAvgIterations);
}

std::atomic<bool> g_flag{false};

void RelaxedAtomicLoad(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_flag.load(std::memory_order_relaxed));
}

void OffIsEventEnabled(benchmark::State& state) {
  const uint64_t before = allocation_count();
  int id = kOffId;
  for (auto _ : state) {
    benchmark::DoNotOptimize(id);
    benchmark::DoNotOptimize(perf::IsEventEnabled(id));
  }
  count_allocations(state, before);
}

void OffWriteEvent(benchmark::State& state) {
  const uint64_t before = allocation_count();
  int a = 1, b = 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    perf::WriteEvent(kOffId, a, b);
  }
  count_allocations(state, before);
}

char g_folder[] = "/tmp/oskel-perf-bench-XXXXXX";
std::string g_log;

// Runs before the facade releases its writer at exit: release it here, then remove what it wrote.
void remove_log() {
  perf::GetPerfFacade().DropWriter();
  ::unlink(g_log.c_str());
  ::rmdir(g_folder);
}

// A new writer for each "on" benchmark (the old one flushes untimed). The first one is started after
// every "off" benchmark ran with an empty set.
void start_log(benchmark::State& state, uint64_t buffer_size) {
  if (state.thread_index() != 0) return;
  if (g_log.empty()) {
    if (::mkdtemp(g_folder) == nullptr) std::abort();
    g_log = std::string(g_folder) + "/bench.bin";
    perf::GetPerfFacade().GetEventSet().EnableGroup(kOnId);
    std::atexit(remove_log);
  }
  perf::GetPerfFacade().Start(g_log, buffer_size);
}

uint64_t monotonic_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void ClockAndCopyUnderMutex(benchmark::State& state) {
  static std::mutex mutex;
  static char buffer[1 << 16];
  static size_t used = 0;
  char record[39] = {};
  for (auto _ : state) {
    std::lock_guard<std::mutex> lock(mutex);
    const uint64_t now = monotonic_now();
    std::memcpy(record, &now, sizeof(now));
    if (used + sizeof(record) > sizeof(buffer)) used = 0;
    std::memcpy(buffer + used, record, sizeof(record));
    used += sizeof(record);
    benchmark::ClobberMemory();
  }
}

void on_write_event(benchmark::State& state, uint64_t buffer_size) {
  start_log(state, buffer_size);
  const uint64_t before = allocation_count();
  int i = 0;
  for (auto _ : state) perf::WriteEvent(kOnId, ++i, 4096UL, 7);
  if (state.thread_index() == 0) count_allocations(state, before);
}

// Every record fits the 64 MiB buffer (the iteration counts are fixed for that): the write alone.
void OnWriteEvent(benchmark::State& state) { on_write_event(state, 64u << 20); }

// A 4 MiB buffer: the appends to the file, each synced, are part of the cost.
void OnWriteEventWithFlushes(benchmark::State& state) { on_write_event(state, 4u << 20); }

}  // namespace

BENCHMARK(RelaxedAtomicLoad);
BENCHMARK(OffIsEventEnabled);
BENCHMARK(OffWriteEvent);
BENCHMARK(ClockAndCopyUnderMutex)->Threads(1)->Threads(8);
BENCHMARK(OnWriteEvent)->Iterations(1 << 20)->Threads(1);
BENCHMARK(OnWriteEvent)->Iterations(200000)->Threads(8);
BENCHMARK(OnWriteEventWithFlushes)->Threads(1)->Threads(8);

BENCHMARK_MAIN();
