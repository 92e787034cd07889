// Running child processes: draining a child's output through posix::RunProcess against reading the
// same child's pipe in 64 KiB reads, and running /bin/true through RunProcess against posix_spawn and
// waitpid (and against a bare fork, execv and waitpid, the floor of a runner built on fork).
//
// The child that writes is this program itself, started with "--write-text <bytes>": it writes that
// many bytes of 100-character lines to its standard output, so both sides drain the very same child.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "logging/output_debug_string_log.h"
#include "logging/process_log.h"
#include "posix/run_process.h"

extern char** environ;

namespace {

const char kWriteTextOption[] = "--write-text";
const char kTenMebibytes[] = "10485760";

std::string g_self;

// The child's side: `size` bytes of lines of 99 letters and a line feed, written in 64 KiB blocks.
int write_text(long size) {
  std::string block(65536, 'x');
  for (std::size_t i = 99; i < block.size(); i += 100) block[i] = '\n';
  while (size > 0) {
    const std::size_t count =
        static_cast<std::size_t>(size) < block.size() ? static_cast<std::size_t>(size) : block.size();
    const ssize_t written = ::write(STDOUT_FILENO, block.data(), count);
    if (written <= 0) return errno == EINTR ? 0 : 1;
    size -= written;
  }
  return 0;
}

std::string self_path() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) throw std::runtime_error("cannot read /proc/self/exe");
  return std::string(path, static_cast<std::size_t>(length));
}

// posix_spawn with standard output on a pipe; returns the pid and the read end.
pid_t spawn_with_pipe(const std::vector<const char*>& argv, int& read_fd) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (error != 0) throw std::runtime_error("posix_spawn");
  read_fd = fds[0];
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) == -1) {
    if (errno != EINTR) throw std::runtime_error("waitpid");
  }
  return status;
}

void child_output_ours(benchmark::State& state) {
  std::string out;
  std::string err;
  for (auto _ : state) {
    posix::RunProcess(g_self, {kWriteTextOption, kTenMebibytes}, err, out, 0, std::nullopt, true, true);
    benchmark::DoNotOptimize(out.data());
  }
  if (out.size() != 10485760) state.SkipWithError("the collected text has the wrong size");
  state.SetBytesProcessed(state.iterations() * 10485760);
}

void child_output_peer(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    int fd = -1;
    const pid_t pid = spawn_with_pipe({g_self.c_str(), kWriteTextOption, kTenMebibytes, nullptr}, fd);
    // A new text each time, as a caller of the runner gets one.
    std::string out;
    char block[65536];
    for (;;) {
      const ssize_t count = ::read(fd, block, sizeof(block));
      if (count > 0) {
        out.append(block, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(fd);
    wait_for(pid);
    benchmark::DoNotOptimize(out.data());
    size = out.size();
  }
  if (size != 10485760) state.SkipWithError("the collected text has the wrong size");
  state.SetBytesProcessed(state.iterations() * 10485760);
}

void bin_true_ours(benchmark::State& state) {
  std::string out;
  std::string err;
  for (auto _ : state) {
    posix::RunProcess("/bin/true", {}, err, out, 0, std::nullopt, true, true);
  }
}

void bin_true_peer(benchmark::State& state) {
  const char* argv[] = {"/bin/true", nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    wait_for(pid);
  }
}

void bin_true_fork(benchmark::State& state) {
  const char* argv[] = {"/bin/true", nullptr};
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    if (pid == -1) {
      state.SkipWithError("fork failed");
      break;
    }
    wait_for(pid);
  }
}

// One repetition drains the 10 MiB a few times; one repetition of the runs is 500 runs.
BENCHMARK(child_output_ours)->Name("child_output_10MiB/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(child_output_peer)->Name("child_output_10MiB/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bin_true_ours)
    ->Name("bin_true/ours")
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(bin_true_peer)
    ->Name("bin_true/peer")
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(bin_true_fork)
    ->Name("bin_true/fork")
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kWriteTextOption) == 0) return write_text(std::atol(argv[2]));
  g_self = self_path();
  // The start lines are formatted and dropped, as a log without a file would not keep them.
  logging::log_t::instance()->set_receiver(boost::make_shared<logging::receiver::COutputDebugStringLog>());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
