// The asynchronous process runner, driven with real /bin/sh children.

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "exc/runtime_exc.h"
#include "installer/async_proc_runner.h"
#include "installer/installer_lib_section.h"
#include "logging/process_log.h"
#include "logging/standard_sections.h"
#include "logging/trace.h"
#include "monitoring/thread_states_collection.h"
#include "support/log_lines.h"
#include "support/memory_receiver.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"

namespace {

using oskelinstaller::async_proc_runner::CAsyncProcRunner;
using oskelinstaller::async_proc_runner::RunAndWait;
using oskelinstaller::async_proc_runner::RunAndWaitWithParams;

const std::string kShell = "/bin/sh";

struct SRun {
  std::string out;
  std::string err;
};

// Runs a shell script through RunAndWait; the run must succeed.
SRun RunScript(const std::string& script, bool logOutput = true) {
  SRun run;
  RunAndWait(kShell, {"-c", script}, &run.out, &run.err, logOutput);
  return run;
}

// The kernel's ids of the process's threads.
std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] != '.') ids.insert(entry->d_name);
    }
    closedir(tasks);
  }
  return ids;
}

// How many of the threads that the thread monitor holds have this role, as its dump lists them.
size_t ThreadsNamed(const std::string& role) {
  scoped_temp_dir_t dir;
  const std::string base = dir.file("threads");
  std::ofstream(base + ".trace").close();  // the dump writes only a trace file that exists
  const auto registry = monitoring::CThreadStatesCollection::Instance();
  registry->SetTraceFile(base);
  registry->DumpThreadStates();
  registry->SetTraceFile("");
  const std::string ending = ". Role: " + role + "\r";
  size_t count = 0;
  std::ifstream dump(base + ".trace");
  for (std::string line; std::getline(dump, line);) {
    if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
      ++count;
  }
  return count;
}

// The pid that the standard-output reader's role names in the log ("Stdout reader, pid N"); the reader
// logs its role once it runs. "" when it has not within ten seconds.
std::string ReaderPid(const log_lines_t& log) {
  const std::string role = "Role: 'Stdout reader, pid ";
  for (int i = 0; i < 1000; ++i) {
    for (const std::string& line : log.With(role)) {
      const size_t start = line.find(role) + role.size();
      return line.substr(start, line.find('\'', start) - start);
    }
    usleep(10000);
  }
  return "";
}

bool ProcessExists(const std::string& pid) { return kill(std::stoi(pid), 0) == 0; }

// Whether the process has exited and waits to be reaped.
bool IsZombie(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close != std::string::npos && text.compare(close, 4, ") Z ") == 0;
}

TEST(AsyncProcRunner, LinesOfBothStreamsAreTrimmedJoinedAndLoggedOnce) {
  struct SCase {
    std::string format;  // for printf
    std::string text;
  } cases[] = {
      {"a\\r\\n\\n  b \\t\\n", "a\nb"}, {"\\n \\n\\t\\n", ""}, {"x\\r\\ry", "xy"}, {"p\\nq", "p\nq"},
      {"abc\\000def\\nghi\\n", "abc"},
  };
  for (const SCase& c : cases) {
    log_lines_t log;
    const SRun run = RunScript("printf '" + c.format + "'; printf '" + c.format + "' >&2");
    EXPECT_EQ(run.out, c.text) << c.format;
    EXPECT_EQ(run.err, c.text) << c.format;
    for (const std::string& line : log.With("installer|")) {
      EXPECT_EQ(line.find("def"), std::string::npos) << line;
      EXPECT_EQ(line.find("ghi"), std::string::npos) << line;
    }
  }

  // A line longer than a read block, carriage return and line feed, then a last line without one.
  const std::string longLine(70000, 'x');
  const SRun run = RunScript("head -c 70000 /dev/zero | tr '\\000' x; printf '\\r\\nz'", false);
  EXPECT_EQ(run.out, longLine + "\nz");
}

TEST(AsyncProcRunner, EachKeptLineIsLoggedOnceOneLevelBelowTheCaller) {
  log_lines_t log;
  {
    logging::trace_t trace(oskelinstaller::installer_lib_section(), "Caller step.");
    RunScript("printf 'one\\n\\n two \\r\\n'; printf 'three' >&2");
    trace.succeeded();
  }
  // Inside the trace the caller stands at depth 1, so the child's lines stand at depth 2 (four blanks).
  EXPECT_EQ(log.With("installer|     one"), std::vector<std::string>{"installer|     one"});
  EXPECT_EQ(log.With("installer|     two"), std::vector<std::string>{"installer|     two"});
  EXPECT_EQ(log.With("installer|     three"), std::vector<std::string>{"installer|     three"});
  int ones = 0;
  for (const std::string& line : log.With("installer|")) ones += line.find("one") != std::string::npos;
  EXPECT_EQ(ones, 1);

  log_lines_t quiet;
  RunAndWait(kShell, {"-c", "echo silent-line"}, nullptr, nullptr, false);
  for (const std::string& line : quiet.With("installer|"))
    EXPECT_EQ(line.find("silent-line"), std::string::npos);
}

TEST(AsyncProcRunner, NothingHangs) {
  // Output goes on after a zero byte, far more than a pipe holds.
  SRun run = RunScript("printf 'a\\000'; head -c 1048576 /dev/zero", false);
  EXPECT_EQ(run.out, "a");

  // Standard input ends at once, with both constructors.
  const auto start = std::chrono::steady_clock::now();
  run = SRun();
  RunAndWait("/bin/cat", {}, &run.out, &run.err, true);
  EXPECT_EQ(run.out, "");
  posix::SChildProcessParams params(std::vector<std::string>{}, logging::default_section());
  RunAndWaitWithParams("/bin/cat", params, &run.out, &run.err, true);
  EXPECT_EQ(run.out, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  // A megabyte of lines on each stream at the same time.
  run = RunScript("yes out | head -c 1048576 & yes err | head -c 1048576 >&2 & wait", false);
  ASSERT_EQ(run.out.size(), 1048575u);
  ASSERT_EQ(run.err.size(), 1048575u);
  EXPECT_EQ(run.out.find_first_not_of("out\n"), std::string::npos);
  EXPECT_EQ(run.err.find_first_not_of("er\n"), std::string::npos);
  EXPECT_EQ(run.out.substr(run.out.size() - 7), "out\nout");
}

TEST(AsyncProcRunner, WaitDeliversBothTextsBeforeItThrowsTheExitCode) {
  struct SCase {
    std::string script;
    int code;
    std::string what;
    std::string err;
  } cases[] = {
      {"echo w >&2; exit 0", 0, "", "w"},
      {"echo o; exit 3", 3, "Child process has failed. Exit code: [3].", ""},
      {"echo oops >&2; exit 1", 1, "oops\n--tr:Child process has failed. Exit code: [1].", "oops"},
      {"printf ' e1 \\n\\n e2\\n' >&2; exit 1", 1, "e1\ne2\n--tr:Child process has failed. Exit code: [1].",
       "e1\ne2"},
  };
  for (const SCase& c : cases) {
    std::string out = "old";
    std::string err = "old";
    int code = 0;
    std::string what;
    try {
      RunAndWait(kShell, {"-c", c.script}, &out, &err, true);
    } catch (const exc::runtime_exc_t& e) {
      code = e.get_code();
      what = e.what();
    }
    EXPECT_EQ(code, c.code) << c.script;
    EXPECT_EQ(what, c.what) << c.script;
    EXPECT_EQ(err, c.err) << c.script;
    EXPECT_EQ(out, c.code == 3 ? "o" : "") << c.script;
  }

  // Neither text wanted.
  EXPECT_EQ(what_of([] {
              RunAndWait(kShell, {"-c", "exit 3"}, nullptr, nullptr, true);
            }),
            "Child process has failed. Exit code: [3].");

  // A program that cannot be started: the child says why and exits with the error number.
  const std::string missing = "/nonexistent/oskel-tool";
  try {
    RunAndWait(missing, {}, nullptr, nullptr, true);
    ADD_FAILURE() << "nothing thrown";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_EQ(e.get_code(), 2);
    EXPECT_EQ(std::string(e.what()), "Failed to execute [" + missing +
                                         "] in child process (errno: 2): No such file or directory.\n"
                                         "--tr:Child process has failed. Exit code: [2].");
  }
}

TEST(AsyncProcRunner, FinishWithKillKillsARunningChildOnly) {
  log_lines_t log;
  CAsyncProcRunner runner("/bin/sleep", std::vector<std::string>{"30"}, true);
  const std::string pid = ReaderPid(log);
  ASSERT_FALSE(pid.empty());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(what_of([&] { runner.Finish(true); }), "Child process has been terminated by signal [9].");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(log.With("Kill process"), std::vector<std::string>{"installer| Kill process with pid [" + pid +
                                                               "], command [/bin/sleep 30]."});
  EXPECT_EQ(
      log.With("finished with exception"),
      std::vector<std::string>{
          "installer| ERR |Command [/bin/sleep 30] finished with exception. Waiting for readers threads."});
  EXPECT_FALSE(ProcessExists(pid));

  // Once the child was waited for, Finish returns its code again and signals nothing.
  log_lines_t later;
  CAsyncProcRunner finished(kShell, std::vector<std::string>{"-c", "exit 4"}, true);
  EXPECT_EQ(finished.Finish(false), 4);
  EXPECT_EQ(finished.Finish(true), 4);
  EXPECT_EQ(finished.GetStdout(), "");
  EXPECT_TRUE(later.With("Kill process").empty());
}

TEST(AsyncProcRunner, DestroyingTheRunnerKillsAChildThatStillRunsAndNothingElse) {
  log_lines_t log;
  std::string pid;
  {
    CAsyncProcRunner runner("/bin/sleep", std::vector<std::string>{"30"}, true);
    pid = ReaderPid(log);
  }
  ASSERT_FALSE(pid.empty());
  EXPECT_FALSE(ProcessExists(pid));
  EXPECT_EQ(log.With("Kill process").size(), 1u);
  // The killed child's end is the failure of the destructor's Finish, logged and kept inside.
  EXPECT_EQ(log.With("Destroy CAsyncProcRunner"),
            std::vector<std::string>{
                "installer| ERR |Destroy CAsyncProcRunner with exception. Command line [/bin/sleep 30]"});
  EXPECT_EQ(log.With("terminated by signal").size(), 2u);

  // A child that has exited but was never waited for is reaped, not killed.
  log_lines_t exited;
  {
    CAsyncProcRunner runner(kShell, std::vector<std::string>{"-c", "exit 0"}, true);
    pid = ReaderPid(exited);
    for (int i = 0; i < 500 && !IsZombie(pid); ++i) usleep(10000);
    ASSERT_TRUE(IsZombie(pid));
  }
  EXPECT_FALSE(ProcessExists(pid));
  EXPECT_TRUE(exited.With("Kill process").empty());
}

// Counted by their names, and among the process's threads as those that came and went with the run,
// so that a thread a sanitizer's runtime starts meanwhile and keeps does not count.
TEST(AsyncProcRunner, ARunHasTwoNamedReaderThreadsForItsLifetime) {
  const std::set<std::string> before = ThreadIds();
  std::set<std::string> during;
  std::string stdoutRole;
  std::string stderrRole;
  log_lines_t log;
  {
    CAsyncProcRunner runner("/bin/sleep", std::vector<std::string>{"30"}, false);
    const std::string pid = ReaderPid(log);
    stdoutRole = "Stdout reader, pid " + pid;
    stderrRole = "Stderr reader, pid " + pid;
    // A reader logs its role just before the monitor holds it.
    for (int i = 0; i < 1000 && (ThreadsNamed(stdoutRole) == 0 || ThreadsNamed(stderrRole) == 0); ++i)
      usleep(10000);
    EXPECT_EQ(log.With("Role: '" + stdoutRole + "'").size(), 1u);
    EXPECT_EQ(log.With("Role: '" + stderrRole + "'").size(), 1u);
    EXPECT_EQ(ThreadsNamed(stdoutRole), 1u);
    EXPECT_EQ(ThreadsNamed(stderrRole), 1u);
    during = ThreadIds();
  }
  EXPECT_EQ(ThreadsNamed(stdoutRole), 0u);
  EXPECT_EQ(ThreadsNamed(stderrRole), 0u);
  const std::set<std::string> after = ThreadIds();
  size_t cameAndWent = 0;
  for (const std::string& id : during) {
    if (before.count(id) == 0 && after.count(id) == 0) ++cameAndWent;
  }
  EXPECT_EQ(cameAndWent, 2u);
}

// Holds the first record that holds `marker` until released; keeps the others.
class CHoldingReceiver : public logging_test::memory_receiver_t {
 public:
  explicit CHoldingReceiver(const std::string& marker) : m_marker(marker) {}

  void write(const std::string& text) override {
    if (text.find(m_marker) != std::string::npos) {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_held = true;
      m_changed.notify_all();
      m_changed.wait(lock, [this] { return m_released; });
    }
    memory_receiver_t::write(text);
  }

  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_held; });
  }

  void Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }

 private:
  std::string m_marker;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_held = false;
  bool m_released = false;
};

TEST(AsyncProcRunner, NoTextIsReadWhileAReaderHasNotEnded) {
  // The standard-output reader is held inside the log while it logs its first line.
  const auto receiver = boost::make_shared<CHoldingReceiver>("hold-the-reader");
  logging::log_t::instance()->set_receiver(receiver);
  posix::SChildProcessParams params(std::vector<std::string>{"-c", "echo hold-the-reader; echo more"},
                                    logging::default_section());
  params.SetLogCommand(false);
  std::string failure;
  std::string stuck;
  {
    CAsyncProcRunner runner(kShell, params, true, 200);
    receiver->WaitUntilHeld();
    try {
      runner.Finish(false);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    try {
      runner.GetStdout();
    } catch (const std::exception& e) {
      stuck = e.what();
    }
    receiver->Release();
    EXPECT_EQ(runner.GetStdout(), "hold-the-reader\nmore");
  }
  logging::log_t::instance()->set_receiver(logging::receiver_ptr_t());
  const std::string expected =
      "An output reader of command [/bin/sh -c, echo hold-the-reader; echo more] has not ended within [200] "
      "milliseconds; its output cannot be read.";
  EXPECT_EQ(failure, expected);
  EXPECT_EQ(stuck, expected);
}

}  // namespace
