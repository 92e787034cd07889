// The asynchronous process runner draining 10 MiB of child output (`cat` of a prepared file, lines of
// about 80 characters). Floor: the same command started the same way, its standard output drained by
// a plain loop of 64 KiB reads, nothing else. Goal: the runner with line logging off at most twice
// the floor's time. Also shown: the runner logging every line into a receiver that drops it.
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "installer/async_proc_runner.h"
#include "logging/log_file.h"
#include "logging/process_log.h"
#include "logging/standard_sections.h"
#include "posix/child_process.h"
#include "posix/child_process_params.h"

namespace {

constexpr int64_t kOutputBytes = 10 * 1024 * 1024;

// Takes every record and keeps none, so that the log's cost is its formatting alone.
class discard_receiver_t : public logging::receiver::log_file_t {
 public:
  discard_receiver_t() : log_file_t("") {}
  void write(const std::string&) override {}
  std::string path() const override { return m_path; }
  std::string terminator() const override { return "\n"; }
  uint64_t size() const override { return 0; }
  void compress_to(const boost::shared_ptr<util::zip_writer_t>&) override {}
};

// The prepared file, removed at exit.
class output_file_t {
 public:
  output_file_t() {
    char name[] = "/tmp/oskel-runner-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd != -1) close(fd);
    m_path = name;
    std::ofstream file(m_path, std::ios::binary);
    const std::string line =
        "/opt/oskel/lib/some/installed/path/of/the/package/with/a/long/name/file-000000.so\n";
    for (int64_t written = 0; written < kOutputBytes; written += static_cast<int64_t>(line.size())) {
      file << line;
    }
  }
  ~output_file_t() { unlink(m_path.c_str()); }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

const output_file_t& output_file() {
  static const output_file_t file;
  return file;
}

void attach_discard_receiver() {
  static const bool attached = [] {
    logging::log_t::instance()->set_receiver(boost::make_shared<discard_receiver_t>());
    return true;
  }();
  (void)attached;
}

void Floor(benchmark::State& state) {
  attach_discard_receiver();
  std::vector<char> block(64 * 1024);
  for (auto _ : state) {
    posix::SChildProcessParams params(std::vector<std::string>{output_file().path()},
                                      logging::default_section());
    params.SetCloseOtherDescriptors(true);
    posix::CChildProcess child("/bin/cat", params);
    child.CloseStdIn();
    const boost::shared_ptr<io::io_dev_t> device = child.GetStdIoDevice();
    int64_t total = 0;
    while (const size_t got = device->read(block.data(), block.size())) total += static_cast<int64_t>(got);
    child.Wait();
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * kOutputBytes);
}

void Runner(benchmark::State& state, bool logOutput) {
  attach_discard_receiver();
  for (auto _ : state) {
    std::string out;
    oskelinstaller::async_proc_runner::RunAndWait("/bin/cat", {output_file().path()}, &out, nullptr,
                                                  logOutput);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kOutputBytes);
}

void RunnerLoggingOff(benchmark::State& state) { Runner(state, false); }
void RunnerLoggingDiscarded(benchmark::State& state) { Runner(state, true); }

}  // namespace

BENCHMARK(Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(RunnerLoggingOff)->Unit(benchmark::kMillisecond);
BENCHMARK(RunnerLoggingDiscarded)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
