// The process log writing 200,000 lines of about 110 bytes into a file, on one thread and spread over
// four, against spdlog's basic_file_sink_mt with the same line layout: flushed after every line (one
// write per line, the durability of the process log) and unflushed (a buffered file).
//
// Files go to the folder OSKEL_BENCH_TMP_DIR (the bench build's own), emptied before every pass.
#include <benchmark/benchmark.h>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "logfile/posix_log_file.h"
#include "logging/log_section.h"
#include "logging/process_log.h"

namespace {

const int kLines = 200000;
// 64 characters of text: with the time stamp, thread column and section prefix a line is 110 bytes.
const char kText[] = "Copied block 1234 of /var/opt/oskel/data/volume.bin to the store.";
const char kSpdlogPattern[] = "[%d.%m.%Y %H:%M:%S.%e] <%6t> bench    | %v";

std::string bench_file(const char* name) {
  const std::filesystem::path folder(OSKEL_BENCH_TMP_DIR);
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

// Runs `lines_of(thread)` on `threads` threads, kLines lines in all.
template <class Body>
void on_threads(int threads, Body body) {
  if (threads == 1) {
    body(kLines);
    return;
  }
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) workers.emplace_back([&] { body(kLines / threads); });
  for (std::thread& worker : workers) worker.join();
}

void process_log(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const std::string path = bench_file("process_log.log");
  std::remove(path.c_str());
  auto receiver = boost::make_shared<posix::posix_log_file_t>(path);
  auto log = boost::make_shared<logging::log_t>(receiver);
  logging::log_section_t section("bench", log);
  // The text as callers hold it: a std::string, built once.
  const std::string text = kText;
  for (auto _ : state) {
    state.PauseTiming();
    if (::truncate(path.c_str(), 0) != 0) state.SkipWithError("cannot empty the log file");
    state.ResumeTiming();
    on_threads(threads, [&](int lines) {
      for (int i = 0; i < lines; ++i) section.info(text);
    });
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void spdlog_file(benchmark::State& state, bool flushed) {
  const int threads = static_cast<int>(state.range(0));
  const std::string path = bench_file(flushed ? "spdlog_flushed.log" : "spdlog_unflushed.log");
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
  spdlog::logger logger("bench", sink);
  logger.set_pattern(kSpdlogPattern);
  if (flushed) logger.flush_on(spdlog::level::trace);
  for (auto _ : state) {
    state.PauseTiming();
    logger.flush();
    if (::truncate(path.c_str(), 0) != 0) state.SkipWithError("cannot empty the log file");
    state.ResumeTiming();
    on_threads(threads, [&](int lines) {
      for (int i = 0; i < lines; ++i) logger.info(kText);
    });
    logger.flush();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void spdlog_flushed(benchmark::State& state) { spdlog_file(state, true); }
void spdlog_unflushed(benchmark::State& state) { spdlog_file(state, false); }

BENCHMARK(process_log)
    ->Name("log_200k_lines/ours")
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(spdlog_flushed)
    ->Name("log_200k_lines/peer_flushed")
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(spdlog_unflushed)
    ->Name("log_200k_lines/peer_unflushed")
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
